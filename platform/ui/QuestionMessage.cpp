/*
 * Builds a Yes/No question box and returns true only when runMessageBox reports the Yes button.
 */
#include "platform/ui/QuestionMessage.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/ui/MessageBoxRun.h"

bool askQuestion(const std::string& question)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    QString::fromUtf8(question.c_str()), QMessageBox::Yes | QMessageBox::No, messageBoxOwner());
    box.setDefaultButton(QMessageBox::No);
    // Escape answers No as well, so a dismissed box reads as false.
    box.setEscapeButton(QMessageBox::No);
    return runMessageBox(box) == QMessageBox::Yes;
}
