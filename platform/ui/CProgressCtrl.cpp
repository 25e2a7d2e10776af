#include "platform/ui/CProgressCtrl.h"

#include <algorithm>

#include <QProgressBar>
#include <QVariant>

// The bar keeps the range as the program set it; Qt's own range differs
// where Qt would read it otherwise (0 .. 0 shows Qt's busy indicator).
namespace {
constexpr const char* lowerProperty = "rangeLower";
constexpr const char* upperProperty = "rangeUpper";

// Qt's bar paints itself at once when its value moves it by a pixel, which a
// long run inside one handler would pay for hundreds of times; with updates
// off it only marks itself for the window's next paint.
void setQuietly(QProgressBar* bar, int lower, int upper, int value)
{
    if (bar->minimum() == lower && bar->maximum() == upper && bar->value() == value)
        return;
    bar->setUpdatesEnabled(false);
    bar->setRange(lower, upper);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);  // marks the bar for painting
}

}  // namespace

void CProgressCtrl::SetRange(short lower, short upper)
{
    auto* bar = qobject_cast<QProgressBar*>(window);
    if (bar == nullptr)
        return;
    const int low = static_cast<unsigned short>(lower);
    const int high = static_cast<unsigned short>(upper);
    // The position is brought into the new range, as a bar that shrinks
    // below it shows itself full. Qt would instead reset it to empty, so the
    // position is taken before the range changes.
    const int kept = std::clamp(GetPos(), std::min(low, high), std::max(low, high));
    bar->setProperty(lowerProperty, low);
    bar->setProperty(upperProperty, high);
    setQuietly(bar, std::min(low, high), std::max(std::max(low, high), std::min(low, high) + 1), kept);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    auto* bar = qobject_cast<QProgressBar*>(window);
    if (bar == nullptr) {
        lower = upper = 0;
        return;
    }
    const QVariant low = bar->property(lowerProperty);
    const QVariant high = bar->property(upperProperty);
    lower = low.isValid() ? low.toInt() : bar->minimum();
    upper = high.isValid() ? high.toInt() : bar->maximum();
}

int CProgressCtrl::SetPos(int position)
{
    auto* bar = qobject_cast<QProgressBar*>(window);
    if (bar == nullptr)
        return 0;
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    const int previous = GetPos();
    setQuietly(bar, bar->minimum(), bar->maximum(),
               std::clamp(position, std::min(lower, upper), std::max(lower, upper)));
    return previous;
}

int CProgressCtrl::GetPos() const
{
    auto* bar = qobject_cast<QProgressBar*>(window);
    return bar != nullptr ? std::max(bar->value(), bar->minimum()) : 0;
}
