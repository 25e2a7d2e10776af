#pragma once

// A picture of the recording across the main dialog: the signal's envelope
// from the first to the last second, each load's stretch of the tape as a
// band over it, and a mark where a load was damaged.
//
//   +------------------------------------------------------------------+
//   |  ||||||||| |||||||||||||||||||   ||||||||    ||||||||||||||      |  envelope,
//   |  |||||||||!|||||||||||||||||||   ||||||||    ||||||||||||||      |  bands tinted
//   |  [Load 1 ][ Load 2 (red)     ]   [Load 3]    [[Load 4      ]]    |  band bar
//   +------------------------------------------------------------------+
//           ! a damage place            [[ ]] the selected load
//
// Intact loads are blue, damaged ones red, loads taken from a second
// reading amber; everything else takes the palette's colours. A click on a
// band names its load (onLoadClicked); resting the pointer on one shows
// what the load holds and where ("Load 3: 517 bytes, 12.10-19.86 s").
// During a run the envelope grows block by block and the bands load by
// load.

#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QFrame>

#include "Kettrin/SignalEnvelope.h"

class Load;
class MarbekFile;

class TapePicture : public QFrame {
public:
    enum class Kind { intact, damaged, recovered };
    struct Band {
        double start = 0;   // seconds from the first sample
        double end = 0;
        Kind kind = Kind::intact;
        double damagePlace = -1;  // seconds; below 0 for none
        std::string tip;
    };

    explicit TapePicture(QWidget* parent = nullptr);

    // The colour of a band of the kind.
    static QColor colourOf(Kind kind);
    // The band of a load that the decoder has placed on the tape.
    static Band bandOf(const Load& load);
    // "Load 3: 517 bytes, 12.10-19.86 s", and ", bad stop bit at 14.20 s"
    // behind it for a damaged load.
    static std::string tipOf(const Load& load);

    // Everything of the last run gone: no envelope, no bands.
    void clear();
    SignalEnvelope& envelope() { return signal; }
    // The bands of the file's loads that lie on the tape so far, in tape
    // order, as band i of load i; repainted when there are new ones. Loads
    // already shown are kept unless `anew`.
    void takeLoads(MarbekFile& loadFile, bool anew = false);
    const std::vector<Band>& bands() const { return loadBands; }
    // Outlines band index (-1: none).
    void select(int index);
    int selected() const { return selectedBand; }

    // Called with the band's index when the user clicks a band.
    std::function<void(int index)> onLoadClicked;

    // Where a second lies across the picture, and which band is at a point
    // (-1 for none).
    int xOf(double seconds) const;
    int bandAt(const QPoint& point) const;
    // The rows of the band bar under the envelope.
    int barTop() const;

    QSize sizeHint() const override;

    // Follows the envelope: repaints when blocks came since the last paint.
    void signalChanged() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    double seconds() const;  // the length the picture spans
    void paintEnvelope(QPainter& painter, const QRect& inside) const;
    void paintBands(QPainter& painter, const QRect& inside) const;

    SignalEnvelope signal;
    std::vector<Band> loadBands;
    int selectedBand = -1;
};
