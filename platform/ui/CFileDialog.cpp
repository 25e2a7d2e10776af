#include "platform/ui/CFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/ui/CDialog.h"
#include "platform/ui/QtText.h"

namespace {

// "Name|patterns|Name|patterns||" as Qt's name filters. Qt reads a filter's
// patterns from its last parentheses and, with HideNameFilterDetails, shows
// the name without them; so each name gets its patterns appended, written
// the way Qt matches them ("*" for "*.*", blanks between patterns).
QStringList nameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        }
        result << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return result;
}

}  // namespace

CFileDialog::CFileDialog(const char* defaultExtension, const char* filter)
    : defaultExtension(defaultExtension), filter(filter)
{
}

int CFileDialog::DoModal()
{
    QFileDialog dialog(nullptr, QStringLiteral("Open"), QDir::currentPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QString extension = toQt(defaultExtension);
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    dialog.setDefaultSuffix(extension);
    const QStringList filters = nameFilters(toQt(filter));
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    const QFileInfo chosen(dialog.selectedFiles().first());
    chosenPath = fromQt(chosen.absoluteFilePath());
    QDir::setCurrent(chosen.absolutePath());
    return IDOK;
}

CString CFileDialog::GetFileName() const { return fromQt(QFileInfo(toQt(chosenPath)).fileName()); }
