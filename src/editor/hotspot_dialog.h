// The "编辑热区" dialog of a group: its picture scaled to fit, the hotspots drawn on it, and
// a list beside it with each hotspot's place, link and title.
//
// On the picture: a drag on empty picture draws a rectangle; a drag inside one moves it, a
// drag on a corner handle of the selected one resizes it; Delete removes the selected one,
// the arrow keys nudge it by one pixel (with Shift by ten). Every rectangle stays inside the
// picture, which is the module's width and height in the slide's own pixels.
#pragma once

#include "document/carousel_document.h"
#include "editor/picture_checker.h"

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QVector>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace zova {

class HotspotCanvas : public QWidget {
    Q_OBJECT
public:
    using Hotspot = CarouselDocument::Hotspot;
    // The largest the picture is shown; smaller modules are shown at their own size.
    static constexpr int kMaximumWidth = 800;
    static constexpr int kMaximumHeight = 450;
    // The side of a corner handle, in the canvas's pixels.
    static constexpr int kHandleSide = 9;

    HotspotCanvas(QSize pictureSize, QVector<Hotspot> hotspots, QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    bool hasPicture() const { return !picture_.isNull(); }

    const QVector<Hotspot>& hotspots() const { return hotspots_; }
    int selected() const { return selected_; }
    void select(int index);
    void setLink(int index, const QString& link);
    void setTitle(int index, const QString& title);
    void removeSelected();

    // Where a point of the picture (the slide's pixels) is on the canvas, and back.
    QPoint canvasPoint(QPoint picturePoint) const;
    QPoint picturePoint(QPointF canvasPoint) const;
    double scale() const { return scale_; }

signals:
    // The rectangles changed (drawn, moved, resized, removed).
    void hotspotsChanged();
    void selectionChanged(int index);
    // A rectangle was to be drawn while the group holds as many as it can.
    void capReached();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { None, Draw, Move, Resize };
    QRectF canvasRect(const Hotspot& spot) const;
    // The corner handle of the selected rectangle under the point: 0 top left, 1 top right,
    // 2 bottom right, 3 bottom left; -1 for none.
    int handleAt(QPointF canvasPoint) const;
    int hotspotAt(QPointF canvasPoint) const;
    // The rectangle from `anchor` to `point`, at least one pixel each way, inside the picture.
    void spanRectangle(Hotspot& spot, QPoint anchor, QPoint point) const;
    void moveSelected(int dx, int dy);

    QSize pictureSize_;
    double scale_ = 1;
    QPixmap picture_;
    QVector<Hotspot> hotspots_;
    int selected_ = -1;
    Drag drag_ = Drag::None;
    QPoint anchor_;      // in the picture: where a drawing started, or the fixed corner of a resize
    QPointF pressedAt_;  // in the canvas
    Hotspot grabbed_;    // the rectangle as it was when a move started
};

class HotspotDialog : public QDialog {
    Q_OBJECT
public:
    // The hotspots of group `index` (from 0) of `document`; the picture is loaded through
    // `loader`.
    HotspotDialog(const CarouselDocument& document, int index, PictureChecker& loader, QWidget* parent = nullptr);

    int groupIndex() const { return index_; }
    QVector<CarouselDocument::Hotspot> hotspots() const { return canvas_->hotspots(); }
    HotspotCanvas* canvas() const { return canvas_; }
    QTableWidget* list() const { return list_; }
    // What the dialog says of the picture (loading, why it cannot be shown); empty once it
    // shows.
    QLabel* pictureNote() const { return note_; }

    // The list's columns.
    static constexpr int kPlaceColumn = 0;
    static constexpr int kLinkColumn = 1;
    static constexpr int kTitleColumn = 2;

signals:
    // The picture has loaded, or failed to (pictureNote() says why).
    void pictureSettled();

private:
    void fillList();
    void showPlaces();

    int index_;
    HotspotCanvas* canvas_;
    QTableWidget* list_;
    QLabel* note_;
    bool filling_ = false;
};

}  // namespace zova
