/*
 * Builds the items of a dialog's Qt popup menu; choosing an item calls, through runHandler, the
 * callback given at construction with the item's id.
 */
#include "platform/ui/CMenu.h"

#include <QMenu>

#include "platform/ui/HandlerGuard.h"
#include "platform/ui/QtText.h"

CMenu::CMenu(QMenu& menu, std::function<void(unsigned id)> choose) : popup(menu), choose(std::move(choose)) {}

bool CMenu::AppendMenu(unsigned flags, unsigned id, const char* text)
{
    if ((flags & MF_SEPARATOR) != 0) {
        popup.addSeparator();
        return true;
    }
    QAction* action = popup.addAction(toQt(text));
    // The slot holds its own copy of the callback and has the action as its context, so it
    // outlives this CMenu and is cut off with the action.
    QObject::connect(action, &QAction::triggered, action, [notify = choose, id] { runHandler([&] { notify(id); }); });
    return true;
}
