/*
 * Builds a critical box with the trimmed line and lets runMessageBox hold early keys until the box
 * has the keyboard.
 */
#include "platform/ui/FatalMessage.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/ui/MessageBoxRun.h"

void showFatalMessage(const std::string& line)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QString text = QString::fromUtf8(line.c_str());
    // Strips every trailing "\r" and "\n", so "x\r\n" shows as "x".
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    messageBoxOwner());
    runMessageBox(box);
}
