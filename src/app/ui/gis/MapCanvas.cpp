/*
 * Draws a set of map layers into a Qt graphics scene and lets the mouse zoom and pan over it; tool
 * icons and a progress bar callback are built here too. ShowLayers walks the layers in draw order
 * and turns features into scene items, gathering the lines of chosen layers into a single item.
 * The scene keeps longitude as x and negated latitude as y, so latitudes change sign on the way in
 * and out. ShowArea, ZoomBy and the end of a pan store the wanted rectangle in m_wanted before
 * fitting it, and a resize fits that same rectangle again.
 */
#include "app/ui/gis/MapCanvas.h"

#include <QGraphicsEllipseItem>
#include <QIcon>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QProgressBar>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "app/core/gis/MapRules.h"

namespace tq::ui {

// Paints the icon by hand on a transparent pixmap, in fixed pixel coordinates that reach 19, so
// the drawing does not scale with kMapToolImageSize. Any number outside 0 to 3 gets the two pages.
QIcon MapToolImage(int button) {
    const int n = kMapToolImageSize;
    QPixmap image(n, n);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    const auto magnifier = [&p](bool plus) {
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(2, 2, 11, 11));
        // The thick round pen is for the handle alone; the thin one must come back before the plus
        // or minus sign is drawn inside the lens.
        p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
        if (plus) p.drawLine(QPointF(7.5, 5), QPointF(7.5, 10));
    };
    switch (button) {
    case 0: {  // the pointer arrow
        const QPointF arrow[] = {{5, 2}, {5, 16}, {8.5, 12.5}, {11, 18}, {13, 17}, {10.5, 11.5}, {15, 11.5}};
        p.setBrush(Qt::white);
        p.drawPolygon(arrow, 7);
        break;
    }
    case 1: magnifier(true); break;
    case 2: magnifier(false); break;
    case 3: {  // four arrows: the map moves with the pointer
        p.drawLine(QPointF(10, 2), QPointF(10, 18));
        p.drawLine(QPointF(2, 10), QPointF(18, 10));
        p.setBrush(Qt::black);
        const QPointF up[] = {{10, 1}, {7, 5}, {13, 5}}, down[] = {{10, 19}, {7, 15}, {13, 15}};
        const QPointF left[] = {{1, 10}, {5, 7}, {5, 13}}, right[] = {{19, 10}, {15, 7}, {15, 13}};
        for (const QPointF* head : {up, down, left, right}) p.drawPolygon(head, 3);
        break;
    }
    default: {  // two pages: the map image to the clipboard
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 9, 11));
        p.drawRect(QRectF(8.5, 6.5, 9, 11));
        break;
    }
    }
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    return QIcon(image);
}

// The callback holds the bare pointer, so the bar must outlive it. Counts are clamped because the
// bar takes int, and a total of 0 becomes 1, since a range of 0 to 0 would turn the bar into a
// busy indicator.
app::gis::Progress BarProgress(QProgressBar* bar) {
    return [bar](long long done, long long total) {
        const int top = static_cast<int>(std::clamp<long long>(total, 1, INT_MAX));
        if (bar->maximum() != top || bar->minimum() != 0) bar->setRange(0, top);
        bar->setValue(static_cast<int>(std::clamp<long long>(done, 0, top)));
    };
}

using app::gis::FeatureKind;
using app::gis::MapFeature;

namespace {

QColor ToQColor(const app::gis::RGBColor& c) { return QColor(c.red, c.green, c.blue); }

Qt::PenStyle PenStyle(int pattern) {
    switch (pattern) {
    case app::gis::kPatternDotted: return Qt::DotLine;
    case app::gis::kPatternDashed: return Qt::DashLine;
    case app::gis::kPatternDashDot: return Qt::DashDotLine;
    default: return Qt::SolidLine;
    }
}

// Scene y grows downwards while latitude grows upwards, so 49 north is stored at y = -49. Code
// that reads scene positions back as degrees must negate y again.
QPointF ScenePoint(const app::gis::MapPoint& p) { return QPointF(p.x, -p.y); }

// Points to pixels: 15 twips make a pixel, 20 a point.
double Pixels(double points) { return points * 20.0 / 15.0; }

// Adds one feature at its layer's depth z; a feature without points adds nothing. Within a layer,
// symbols lie at z + 0.1, text backgrounds at z + 0.15 and text at z + 0.2. These offsets must
// stay below the step of 1 between layers, or a label would cover the layer above.
void AddFeature(QGraphicsScene& scene, const MapFeature& f, double z) {
    if (f.points.empty()) return;
    switch (f.kind) {
    case FeatureKind::Line: {
        QPainterPath path(ScenePoint(f.points.front()));
        for (std::size_t i = 1; i < f.points.size(); ++i) path.lineTo(ScenePoint(f.points[i]));
        QPen pen(ToQColor(f.color), f.width, PenStyle(f.pattern));
        // A cosmetic pen keeps its width in pixels; otherwise the width would count in degrees and
        // grow with the zoom.
        pen.setCosmetic(true);
        auto* item = scene.addPath(path, pen);
        item->setZValue(z);
        break;
    }
    case FeatureKind::Region: {
        // Every ring a closed subpath, filled even-odd (holes stay open);
        // a hollow region is its outline only.
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        // Calling front() needs each ring to hold at least one point.
        for (const auto& ring : app::gis::FeatureRings(f)) {
            path.moveTo(ScenePoint(ring.front()));
            for (std::size_t i = 1; i < ring.size(); ++i) path.lineTo(ScenePoint(ring[i]));
            path.closeSubpath();
        }
        QPen pen(ToQColor(f.color), 1.0, Qt::SolidLine);
        pen.setCosmetic(true);
        auto* item = scene.addPath(path, pen);
        if (f.pattern != app::gis::kPatternHollow) item->setBrush(ToQColor(f.color));
        item->setZValue(z);
        break;
    }
    case FeatureKind::Symbol: {
        // A size of 12 points gives 16 pixels across, so r is 8. The ellipse is centred on the
        // item's own origin, which puts its middle on the map point, and ignoring the view's
        // transform keeps it that size at any zoom.
        const double r = Pixels(f.size) / 2.0;
        auto* item = new QGraphicsEllipseItem(-r, -r, 2 * r, 2 * r);
        item->setPen(QPen(ToQColor(f.color), 1));
        item->setBrush(ToQColor(f.color));
        item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        item->setPos(ScenePoint(f.points.front()));
        item->setZValue(z + 0.1);
        scene.addItem(item);
        break;
    }
    case FeatureKind::Text: {
        auto* item = new QGraphicsSimpleTextItem(QString::fromStdString(f.text));
        QFont font("serif");
        font.setStyleHint(QFont::Serif);
        // Qt requires a point size above zero, hence the floor of 0.5.
        font.setPointSizeF(std::max(0.5, f.size));
        font.setUnderline(f.underline);
        item->setFont(font);
        item->setBrush(ToQColor(f.color));
        item->setFlag(QGraphicsItem::ItemIgnoresTransformations);
        item->setPos(ScenePoint(f.points.front()));
        item->setZValue(z + 0.2);
        if (f.opaque) {
            // The box is measured after the font is set, so that it fits the text. It also needs
            // the text's position and the same flag to stay behind it when the zoom changes.
            auto* back = new QGraphicsRectItem(item->boundingRect());
            back->setBrush(ToQColor(f.background));
            back->setPen(Qt::NoPen);
            back->setFlag(QGraphicsItem::ItemIgnoresTransformations);
            back->setPos(item->pos());
            back->setZValue(z + 0.15);
            scene.addItem(back);
        }
        scene.addItem(item);
        break;
    }
    }
}

// Matches the pen of the Line case in AddFeature; keep the two alike so that a line looks the same
// whichever way its layer is drawn.
QPen LinePen(const MapFeature& f) {
    QPen pen(ToQColor(f.color), f.width, PenStyle(f.pattern));
    pen.setCosmetic(true);
    return pen;
}

// Many lines as one item: the item keeps their scene points and paints them
// with the view's transform applied by hand, in view coordinates.
class LinesItem : public QGraphicsItem {
public:
    // Call this before the item joins the scene: it enlarges the bounds without telling the scene
    // of a geometry change.
    void Add(const MapFeature& f) {
        QPolygonF points;
        for (const auto& p : f.points) points << ScenePoint(p);
        m_bounds = m_bounds.isNull() ? points.boundingRect() : m_bounds.united(points.boundingRect());
        m_lines.push_back({std::move(points), LinePen(f)});
    }
    bool Empty() const { return m_lines.empty(); }
    QRectF boundingRect() const override {
        // Room for the widest pen at any zoom: a pixel-wide margin is well
        // under a thousandth of the map's extent.
        const double margin = std::max(m_bounds.width(), m_bounds.height()) * 1e-3 + 1e-6;
        return m_bounds.adjusted(-margin, -margin, margin, margin);
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        // The transform is read before the reset, which then makes the painter work in view
        // pixels. Each polyline is mapped through it on every paint, so the stored scene points
        // never change.
        const QTransform toView = painter->worldTransform();
        painter->save();
        painter->resetTransform();
        for (const auto& [points, pen] : m_lines) {
            painter->setPen(pen);
            painter->drawPolyline(toView.map(points));
        }
        painter->restore();
    }

private:
    std::vector<std::pair<QPolygonF, QPen>> m_lines;
    QRectF m_bounds;
};

}  // namespace

MapCanvas::MapCanvas(QWidget* parent) : QGraphicsView(parent) {
    setScene(new QGraphicsScene(this));
    setRenderHint(QPainter::Antialiasing);
    // Without tracking, move events would come only while a button is held, and onPointer would
    // miss plain hovering.
    setMouseTracking(true);
    setBackgroundBrush(QColor(220, 235, 250));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    // The whole of the United States and Canada.
    scene()->setSceneRect(QRectF(-180, -90, 360, 180));
    ShowArea(-130, 20, -60, 55);
}

// Rebuilds the whole scene: clear() deletes every item, so pointers to earlier items are no longer
// valid. The visible area is left as it is. Each layer takes the next whole z, so later layers
// cover earlier ones.
void MapCanvas::ShowLayers(const app::gis::LayerSet& layers) {
    scene()->clear();
    double z = 0;
    for (const app::gis::MapLayer* layer : layers.DrawOrder()) {
        if (m_oneItemLayers.count(layer->name)) {
            auto lines = std::make_unique<LinesItem>();
            // The else belongs to the inner if: regions, symbols and text still become items of
            // their own, and a line without points goes to AddFeature, which drops it.
            for (const MapFeature& f : layer->features)
                if (f.kind == FeatureKind::Line && !f.points.empty()) lines->Add(f);
                else AddFeature(*scene(), f, z);
            if (!lines->Empty()) {
                lines->setZValue(z);
                // The scene takes ownership here; an item with no lines stays with the unique_ptr
                // and is freed. Being added last at the same z, the lines lie above the layer's
                // regions.
                scene()->addItem(lines.release());
            }
        } else {
            for (const MapFeature& f : layer->features) AddFeature(*scene(), f, z);
        }
        z += 1;
    }
}

// Only records the layer name; it takes effect at the next ShowLayers.
void MapCanvas::PaintLinesAsOneItem(const std::string& name) { m_oneItemLayers.insert(name); }

// The corners may come in any order. For (-130, 20, -60, 55) the scene rectangle runs from x -130
// to -60 and y -55 to -20. Keeping the aspect ratio can show more than was asked for.
void MapCanvas::ShowArea(double lon1, double lat1, double lon2, double lat2) {
    m_wanted = QRectF(QPointF(std::min(lon1, lon2), -std::max(lat1, lat2)), QPointF(std::max(lon1, lon2), -std::min(lat1, lat2)));
    fitInView(m_wanted, Qt::KeepAspectRatio);
    if (onViewChanged) onViewChanged();
}

// The result is in degrees with latitude growing, so top() is the southern edge: scene y from -55
// to -20 gives a top of 20 and a height of 35.
QRectF MapCanvas::VisibleDegrees() const {
    const QRectF r = mapToScene(viewport()->rect()).boundingRect();
    return QRectF(r.left(), -r.bottom(), r.width(), r.height());
}

double MapCanvas::Zoom() const {
    const QRectF r = VisibleDegrees();
    return app::gis::ZoomMiles(r.width(), r.center().y());
}

double MapCanvas::DegreesPerPixel() const {
    const int width = viewport()->width();
    return width > 0 ? VisibleDegrees().width() / width : 0.0;
}

void MapCanvas::SetTool(Tool tool) {
    m_tool = tool;
    setCursor(tool == Tool::Arrow ? Qt::ArrowCursor : tool == Tool::Pan ? Qt::OpenHandCursor : Qt::CrossCursor);
}

// The centre is in scene coordinates, with latitude negated. A factor of 2 turns a view of 40 by
// 20 degrees into 20 by 10, and 0.5 widens it to 80 by 40; the factor must not be zero.
void MapCanvas::ZoomBy(double factor, QPointF sceneCentre) {
    const QRectF r = mapToScene(viewport()->rect()).boundingRect();
    const QSizeF size(r.width() / factor, r.height() / factor);
    m_wanted = QRectF(sceneCentre - QPointF(size.width() / 2, size.height() / 2), size);
    fitInView(m_wanted, Qt::KeepAspectRatio);
    if (onViewChanged) onViewChanged();
}

// Counts scene items, not features: opaque text makes two, while the gathered lines of a layer
// make one.
int MapCanvas::ItemCount() const { return static_cast<int>(scene()->items().size()); }

void MapCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && (m_tool == Tool::ZoomIn || m_tool == Tool::ZoomOut)) {
        ZoomBy(m_tool == Tool::ZoomIn ? 2.0 : 0.5, mapToScene(event->position().toPoint()));
        return;
    }
    if (m_tool == Tool::Pan) {
        // Hand drag works on the scroll bars; translate by hand instead.
        m_panFrom = event->position();
        // Only the start is noted here; the map moves when the button is released.
        m_panning = true;
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // Tests the flag and not the tool, so a drag that has begun is finished even if the tool
    // changes meanwhile.
    if (m_panning) {
        m_panning = false;
        // Press minus release: dragging from longitude -100 to -90 gives -10, so the view shifts
        // 10 degrees west and the grabbed spot ends up under the pointer.
        const QPointF delta = mapToScene(m_panFrom.toPoint()) - mapToScene(event->position().toPoint());
        m_wanted = mapToScene(viewport()->rect()).boundingRect().translated(delta);
        fitInView(m_wanted, Qt::KeepAspectRatio);
        if (onViewChanged) onViewChanged();
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (onPointer) {
        const QPointF p = mapToScene(event->position().toPoint());
        onPointer(p.x(), -p.y());
    }
    QGraphicsView::mouseMoveEvent(event);
}

void MapCanvas::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // Fitting the stored rectangle, not the one now visible, keeps repeated resizing from widening
    // the view step by step. It is empty until an area has first been asked for.
    if (!m_wanted.isEmpty()) fitInView(m_wanted, Qt::KeepAspectRatio);
}

}  // namespace tq::ui
