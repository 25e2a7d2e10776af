/*
 * Builds a modal Qt dialog from a DialogTemplate: each control becomes a widget placed in dialog
 * units derived from the template's font, and ids map to widgets for the run. DoModal fixes the
 * order: attach the window, clear the maps, create the controls, call MapMessages, call
 * OnInitDialog, then run the event loop unless EndDialog already ran. Button clicks go through
 * clickHandlers, falling back to OnOK and OnCancel, and tree view signals go to the handlers
 * MapNotify connects; all of these run inside runHandler.
 */
#include "platform/ui/CDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "platform/ui/CComboBox.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/FontMapping.h"
#include "platform/ui/HandlerGuard.h"
#include "platform/ui/QtText.h"

namespace {

// A multi-line edit in a dialog leaves Enter to the dialog, which presses its
// default button; Ctrl+Enter still breaks the line.
class DialogTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // A plain Enter is ignored so that it reaches the dialog and presses its default button;
    // Ctrl+Enter is replayed as an Enter without Ctrl.
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (!enter) {
            QPlainTextEdit::keyPressEvent(event);
        } else if ((event->modifiers() & Qt::ControlModifier) == 0) {
            event->ignore();
        } else {
            // Qt's edit breaks the line on a plain Enter only.
            const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::ControlModifier;
            // Keeps any other modifiers, so Shift+Ctrl+Enter acts as Shift+Enter would.
            QKeyEvent plain(event->type(), event->key(), others, QStringLiteral("\r"));
            QPlainTextEdit::keyPressEvent(&plain);
            // Passes the inner event's acceptance back so the dialog does not also act on the key.
            event->setAccepted(plain.isAccepted());
        }
    }
};

// The framework's rounding of a * b / c for dialog units: to the nearest.
int mulDiv(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

QWidget* createEdit(const DialogControl& control, QWidget* parent)
{
    const unsigned styles = control.styles;
    if ((styles & ES_MULTILINE) == 0) {
        auto* line = new QLineEdit(toQt(control.text.c_str()), parent);
        line->setFrame((styles & WS_BORDER) != 0);
        return line;
    }
    auto* edit = new DialogTextEdit(parent);
    edit->setPlainText(toQt(control.text.c_str()));
    // Tab moves focus instead of typing a tab, as in the dialog's other controls.
    edit->setTabChangesFocus(true);
    // ES_AUTOHSCROLL means lines are not wrapped; without it they wrap at the widget's width. The
    // horizontal scroll bar stays off in both cases.
    edit->setLineWrapMode((styles & ES_AUTOHSCROLL) != 0 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy((styles & WS_VSCROLL) != 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if ((styles & WS_BORDER) == 0)
        edit->setFrameStyle(QFrame::NoFrame);
    return edit;
}

QWidget* createStatic(const DialogControl& control, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(toQt(control.text.c_str()));
    label->setAlignment(Qt::AlignTop | ((control.styles & SS_RIGHT) != 0 ? Qt::AlignRight : Qt::AlignLeft));
    if ((control.styles & WS_EX_STATICEDGE) != 0)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* createComboBox(const DialogControl& control, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // No insert policy and no completer, so typed text never enters the list and is never
    // completed from it.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    // Set before the items go in, because AddString reads this property to place each one.
    combo->setProperty("sorted", (control.styles & CBS_SORT) != 0);
    // A temporary wrapper lets the items be inserted through the same sorted path as later
    // AddString calls.
    CComboBox box;
    box.attach(combo);
    for (const std::string& item : control.items)
        box.AddString(item.c_str());
    // Set after the list is filled, so the field shows the template's text.
    combo->setEditText(toQt(control.text.c_str()));
    return combo;
}

QWidget* createTreeView(const DialogControl& control, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated((control.styles & TVS_LINESATROOT) != 0);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if ((control.styles & WS_BORDER) == 0)
        tree->setFrameStyle(QFrame::NoFrame);
    return tree;
}

QWidget* createIcon(const DialogControl& control, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const CWinApp* app = AfxGetApp();
    // The control's text holds the icon's number; text that is not a number gives 0. Without an
    // application the label stays empty.
    if (app != nullptr)
        label->setPixmap(app->LoadIcon(std::atoi(control.text.c_str())).pixmap(32, 32));
    return label;
}

QWidget* createControl(const DialogControl& control, QWidget* parent)
{
    switch (control.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton: {
        auto* button = new QPushButton(toQt(control.text.c_str()), parent);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::Edit:
        return createEdit(control, parent);
    case ControlKind::Static:
        return createStatic(control, parent);
    case ControlKind::GroupBox:
        return new QGroupBox(toQt(control.text.c_str()), parent);
    case ControlKind::ComboBox:
        return createComboBox(control, parent);
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::TreeView:
        return createTreeView(control, parent);
    case ControlKind::Icon:
        return createIcon(control, parent);
    }
    // A kind not handled above becomes a plain, empty widget.
    return new QWidget(parent);
}

bool takesFocus(ControlKind kind)
{
    return kind != ControlKind::Static && kind != ControlKind::GroupBox && kind != ControlKind::ProgressBar &&
           kind != ControlKind::Icon;
}

}  // namespace

CDialog::CDialog(const DialogTemplate& resource, CWnd* parent) : resource(resource), parent(parent) {}

int CDialog::DoModal()
{
    // The owner is the parent's widget, else the main window (unless this dialog is that window).
    // A hidden owner is dropped, so the dialog is not tied to a window that is not shown.
    QWidget* owner = parent != nullptr ? parent->widget() : nullptr;
    if (owner == nullptr && AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != nullptr &&
        AfxGetApp()->m_pMainWnd != this)
        owner = AfxGetApp()->m_pMainWnd->widget();
    if (owner != nullptr && !owner->isVisible())
        owner = nullptr;

    DialogWindow dialogWindow(*this, owner);
    attach(&dialogWindow);
    // Cleared so the same dialog object can be run again.
    ended = false;
    controls.clear();
    clickHandlers.clear();
    createControls(dialogWindow);
    MapMessages();
    OnInitDialog();
    // When OnInitDialog already called EndDialog, the window is never shown and that result is
    // returned.
    const int result = ended ? endResult : dialogWindow.exec();
    // Cleared and detached before the window, which lives on this function's stack, is destroyed
    // on return.
    controls.clear();
    clickHandlers.clear();
    attach(nullptr);
    return result;
}

void CDialog::createControls(DialogWindow& dialogWindow)
{
    dialogWindow.setWindowTitle(toQt(resource.caption.c_str()));
    QFont font(fontFamilyForFace(toQt(resource.fontFace.c_str())));
    font.setPointSize(resource.fontPointSize > 0 ? resource.fontPointSize : 8);
    dialogWindow.setFont(font);

    // The dialog units of this font: a quarter of the average width of the
    // letters, an eighth of the character height.
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the average letter width, so this rounds to that average: 312 pixels
    // gives 12, then (12 + 1) / 2 = 6.
    baseUnitX = (letters / 26 + 1) / 2;
    // The full character height; MapDialogRect divides it by 8, just as it divides the x unit by
    // 4.
    baseUnitY = metrics.height();
    dialogWindow.setFixedSize(MapDialogRect(QRect(0, 0, resource.width, resource.height)).size());

    std::vector<QWidget*> groupBoxes;
    for (const DialogControl& control : resource.controls) {
        QWidget* widget = createControl(control, &dialogWindow);
        QRect place = MapDialogRect(QRect(control.x, control.y, control.width, control.height));
        if (control.kind == ControlKind::ComboBox)
            place.setHeight(widget->sizeHint().height());  // the closed box; the list drops below
        if (control.kind == ControlKind::Icon)
            place.setSize(QSize(32, 32));  // an icon control takes the icon's size
        widget->setGeometry(place);
        if (takesFocus(control.kind))
            widget->setFocusPolicy((control.styles & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
        else
            widget->setFocusPolicy(Qt::NoFocus);
        if (control.kind == ControlKind::GroupBox)
            groupBoxes.push_back(widget);
        // The button is the connection's context, so the connection ends with the button; the id
        // is captured by value.
        if (auto* button = qobject_cast<QPushButton*>(widget))
            QObject::connect(button, &QPushButton::clicked, button, [this, id = control.id] { buttonClicked(id); });
        // IDC_STATIC controls are not recorded, so many may share that id. For a repeated id,
        // emplace keeps the first widget.
        if (control.id != IDC_STATIC)
            controls.emplace(control.id, widget);
    }
    // Lowered once every control exists, so group boxes lie beneath the controls placed inside
    // them.
    for (QWidget* groupBox : groupBoxes)
        groupBox->lower();
}

QRect CDialog::MapDialogRect(const QRect& dialogUnits) const
{
    // Rounds to nearest: with baseUnitX 6, x 10 becomes (60 + 2) / 4 = 15; with baseUnitY 13, y 10
    // becomes (130 + 4) / 8 = 16.
    return QRect(mulDiv(dialogUnits.x(), baseUnitX, 4), mulDiv(dialogUnits.y(), baseUnitY, 8),
                 mulDiv(dialogUnits.width(), baseUnitX, 4), mulDiv(dialogUnits.height(), baseUnitY, 8));
}

void CDialog::EndDialog(int result)
{
    // Recorded even before the window runs, so DoModal can return it without showing the dialog.
    ended = true;
    endResult = result;
    if (auto* dialogWindow = qobject_cast<QDialog*>(window))
        dialogWindow->done(result);
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    // Always true, so the base OnOK always ends the dialog.
    return true;
}

QWidget* CDialog::controlWidget(int id) const
{
    const auto found = controls.find(id);
    // The QPointer gives null once its widget has been destroyed.
    return found != controls.end() ? found->second.data() : nullptr;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnSysCommand(unsigned id, long)
{
    // The low four bits of id are ignored when the command is compared.
    if ((id & 0xFFF0) == SC_CLOSE)
        OnCancel();
}

void CDialog::MapClicked(int id, std::function<void()> handler) { clickHandlers[id] = std::move(handler); }

void CDialog::MapNotify(int id, unsigned code, std::function<void(NMHDR* header, long* result)> handler)
{
    // Only a tree view can be connected; for any other id, or an id not found, nothing is
    // connected.
    auto* tree = qobject_cast<QTreeWidget*>(controlWidget(id));
    if (tree == nullptr)
        return;
    // A fresh header and result are made for each signal; the result is dropped after the handler
    // runs.
    auto notify = [id, code, handler = std::move(handler)] {
        NMHDR header{id, code};
        long result = 0;
        runHandler([&] { handler(&header, &result); });
    };
    // Codes other than these two connect nothing.
    if (code == TVN_SELCHANGED)
        QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, notify);
    else if (code == NM_DBLCLK)
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, notify);
}

void CDialog::buttonClicked(int id)
{
    // A mapped handler takes precedence. Otherwise IDOK and IDCANCEL fall back to OnOK and
    // OnCancel, and any other unmapped id does nothing.
    const auto found = clickHandlers.find(id);
    if (found != clickHandlers.end()) {
        const std::function<void()> handler = found->second;  // the map may change while it runs
        runHandler(handler);
    }
    else if (id == IDOK)
        runHandler([this] { OnOK(); });
    else if (id == IDCANCEL)
        runHandler([this] { OnCancel(); });
}
