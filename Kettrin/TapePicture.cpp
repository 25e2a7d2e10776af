/*
 * Draws the recording as a Qt frame: the signal's envelope, a tinted band for each load's stretch
 * of tape with a solid strip in the bar under it, damage marks, and the selected band's outline.
 * takeLoads turns a load file's loads into Bands through bandOf, tipOf and colourOf, and keeps
 * them a prefix of the file's loads, so band index and load index agree. xOf maps seconds to
 * columns over the length that seconds() gives. Painting and hit testing (bandAt) both go through
 * xOf, so a click or a tooltip finds a band where it was drawn.
 */
#include "Kettrin/TapePicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "Kettrin/DamagedLoads.h"
#include "loadfile/MarbekFile.h"

namespace {

constexpr int barHeight = 8;     // pixels of the band bar under the envelope
constexpr int bandTint = 90;     // alpha of a band over the envelope
constexpr int pictureHeight = 64;

// What damaged the load and where, in the words of the damage report:
// its line without the load's name and the bytes read.
std::string damageCause(const Load& load)
{
    std::string line = damageLine(load);
    const std::string head = "Load " + std::to_string(load.getLoadNumber()) + ": ";
    if (line.compare(0, head.size(), head) == 0)
        line.erase(0, head.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    const std::size_t after = line.rfind(" after ");
    if (after != std::string::npos && line.find(" byte", after) != std::string::npos)
        line.erase(after);
    return line;
}

}  // namespace

TapePicture::TapePicture(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setMouseTracking(false);
    // Each paint fills the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor TapePicture::colourOf(Kind kind)
{
    switch (kind) {
    case Kind::damaged:
        return QColor(210, 30, 30);
    case Kind::recovered:
        return QColor(230, 150, 20);
    case Kind::intact:
        break;
    }
    // Intact falls through to blue, as does any other kind value.
    return QColor(50, 110, 200);
}

std::string TapePicture::tipOf(const Load& load)
{
    const int bytes = load.getByteCount();
    // snprintf cuts the text at 95 characters rather than overrun the buffer; a count of 1 reads
    // "byte".
    char text[96];
    std::snprintf(text, sizeof text, "Load %d: %d %s, %.2f-%.2f s", load.getLoadNumber(), bytes,
                  bytes == 1 ? "byte" : "bytes", load.getTapeStart(), load.getTapeEnd());
    std::string tip = text;
    if (load.isDamaged())
        tip += ", " + damageCause(load);
    return tip;
}

TapePicture::Band TapePicture::bandOf(const Load& load)
{
    Band band;
    band.start = load.getTapeStart();
    band.end = load.getTapeEnd();
    if (load.isDamaged()) {
        band.kind = Kind::damaged;
        band.damagePlace = load.getDamagePlace();
    } else if (load.isRecovered()) {
        band.kind = Kind::recovered;
    }
    band.tip = tipOf(load);
    return band;
}

void TapePicture::clear()
{
    signal.clear();
    loadBands.clear();
    selectedBand = -1;
    update();
}

void TapePicture::takeLoads(MarbekFile& loadFile, bool anew)
{
    const int count = loadFile.getLoadCount();
    // A file with fewer loads than the bands shown belongs to another run, so the bands start
    // over, as with anew. The selection is reset too, since it could point past the end.
    if (anew || count < static_cast<int>(loadBands.size())) {
        loadBands.clear();
        selectedBand = -1;
        update();
    }
    // Only loads not yet shown are added. Stopping at the first load without a tape end keeps the
    // bands a prefix of the file's loads, and a later call picks up from there.
    for (int i = static_cast<int>(loadBands.size()); i < count; ++i) {
        const Load& load = *loadFile.getLoad(i);
        if (load.getTapeEnd() <= 0)
            break;  // still being read
        loadBands.push_back(bandOf(load));
        update();
    }
}

void TapePicture::select(int index)
{
    // Any index out of range becomes -1, and there is a repaint only on a change.
    if (index < -1 || index >= static_cast<int>(loadBands.size()))
        index = -1;
    if (index != selectedBand) {
        selectedBand = index;
        update();
    }
}

double TapePicture::seconds() const
{
    // The length shown is the envelope's duration once it has one, else the end of the last band,
    // else one second, so xOf never divides by zero.
    if (signal.getDuration() > 0)
        return signal.getDuration();
    double last = 0;
    for (const Band& band : loadBands)
        last = std::max(last, band.end);
    return last > 0 ? last : 1.0;
}

int TapePicture::xOf(double second) const
{
    const QRect inside = contentsRect();
    // Worked example: over 401 columns, 5 s of 10 gives share 0.5, which lands 200 columns right
    // of the left edge. Seconds past the end land on the last column.
    const double share = std::clamp(second / seconds(), 0.0, 1.0);
    return inside.left() + static_cast<int>(std::lround(share * (inside.width() - 1)));
}

// The bar is the last barHeight rows of the contents.
int TapePicture::barTop() const { return contentsRect().bottom() - barHeight + 1; }

int TapePicture::bandAt(const QPoint& point) const
{
    if (!contentsRect().contains(point))
        return -1;
    // The search runs from the last band back, so where bands overlap, the one painted last wins.
    // A pixel of slack on each side and a width of at least two pixels keep a very short load
    // clickable.
    for (int i = static_cast<int>(loadBands.size()) - 1; i >= 0; --i) {
        const Band& band = loadBands[static_cast<std::size_t>(i)];
        if (point.x() >= xOf(band.start) - 1 && point.x() <= std::max(xOf(band.end), xOf(band.start) + 1) + 1)
            return i;
    }
    return -1;
}

QSize TapePicture::sizeHint() const { return QSize(400, pictureHeight); }

void TapePicture::paintEvent(QPaintEvent* event)
{
    {
        // The painter lives in its own scope, so it has ended before the frame paints its border
        // over the content.
        QPainter painter(this);
        const QRect inside = contentsRect();
        painter.fillRect(rect(), palette().color(QPalette::Base));
        paintEnvelope(painter, inside);
        paintBands(painter, inside);
    }
    QFrame::paintEvent(event);
}

// Each column from the lowest to the highest value of its stretch, about
// the middle line of the envelope's rows.
void TapePicture::paintEnvelope(QPainter& painter, const QRect& inside) const
{
    const int top = inside.top() + 2;
    // The envelope keeps two rows clear of the top and two of the bar.
    const int rows = barTop() - 2 - top;
    if (rows <= 0 || inside.width() <= 0)
        return;
    const int middle = top + rows / 2;
    painter.setPen(palette().color(QPalette::Midlight));
    painter.drawLine(inside.left(), middle, inside.right(), middle);
    const double duration = signal.getDuration();
    if (duration <= 0)
        return;
    painter.setPen(palette().color(QPalette::Mid));
    // Example: with 1000 bins over 400 columns there are 2.5 bins a column, so column 1 reads bins
    // 2 to 5. Keeping `to` at least from+1 gives every column a bin when there are fewer bins than
    // columns.
    const double binsAColumn = seconds() / duration * SignalEnvelope::binCount / inside.width();
    // One call for all the columns: a call a line costs more than the line.
    std::vector<QLine> columns;
    columns.reserve(static_cast<std::size_t>(inside.width()));
    for (int x = 0; x < inside.width(); ++x) {
        const int from = static_cast<int>(x * binsAColumn);
        const int to = std::max(from + 1, static_cast<int>((x + 1) * binsAColumn));
        int low = 0;
        int high = 0;
        // A stretch with no range yet, as while a run is still reading, draws no column.
        if (!signal.range(from, to, low, high))
            continue;
        // A value of 32768 reaches half the rows from the middle line. Higher values go up,
        // because screen y grows downward.
        const int yHigh = middle - high * (rows / 2) / 32768;
        const int yLow = middle - low * (rows / 2) / 32768;
        columns.emplace_back(inside.left() + x, yHigh, inside.left() + x, yLow);
    }
    painter.drawLines(columns.data(), static_cast<int>(columns.size()));
}

void TapePicture::paintBands(QPainter& painter, const QRect& inside) const
{
    const int bar = barTop();
    for (std::size_t i = 0; i < loadBands.size(); ++i) {
        const Band& band = loadBands[i];
        const int x0 = xOf(band.start);
        // Each band is at least one pixel wide, so a load shorter than a column still shows.
        const int x1 = std::max(xOf(band.end), x0 + 1);
        QColor tint = colourOf(band.kind);
        tint.setAlpha(bandTint);
        painter.fillRect(QRect(QPoint(x0, inside.top()), QPoint(x1, bar - 1)), tint);
        painter.fillRect(QRect(QPoint(x0, bar), QPoint(x1, inside.bottom())), colourOf(band.kind));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // Damage marks come after all the bands, so no later band's tint covers them.
    for (const Band& band : loadBands) {
        if (band.damagePlace >= 0) {
            const int x = xOf(band.damagePlace);
            painter.drawLine(x, inside.top(), x, inside.bottom());
        }
    }
    if (selectedBand >= 0) {
        const Band& band = loadBands[static_cast<std::size_t>(selectedBand)];
        const int x0 = xOf(band.start);
        const int x1 = std::max(xOf(band.end), x0 + 1);
        QPen outline(palette().color(QPalette::Highlight));
        outline.setWidth(2);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        // The outline lies a pixel outside the band, so it leaves the band's colour showing.
        painter.drawRect(QRect(QPoint(x0 - 1, inside.top() + 1), QPoint(x1 + 1, inside.bottom())));
    }
}

void TapePicture::mousePressEvent(QMouseEvent* event)
{
    // Only a left click on a band calls back, and onLoadClicked may be left empty.
    const int band = event->button() == Qt::LeftButton ? bandAt(event->position().toPoint()) : -1;
    if (band >= 0 && onLoadClicked)
        onLoadClicked(band);
    QFrame::mousePressEvent(event);
}

bool TapePicture::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int band = bandAt(help->pos());
        if (band >= 0)
            QToolTip::showText(help->globalPos(), QString::fromStdString(loadBands[static_cast<std::size_t>(band)].tip),
                               this);
        else
            QToolTip::hideText();
        // Returning true keeps the frame's own tooltip handling out. Away from a band the tip is
        // hidden, so a stale one does not stay.
        return true;
    }
    return QFrame::event(event);
}
