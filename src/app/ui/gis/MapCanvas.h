// The map canvas: the layers of a LayerSet on a graphics scene whose unit
// is the degree (x the longitude, y minus the latitude). Pens are cosmetic;
// symbols and labels keep their size whatever the zoom. Tools: arrow, zoom
// in and out (x2 about the clicked point) and pan.
#pragma once

#include <QGraphicsView>

#include <functional>
#include <set>
#include <string>

#include "app/core/gis/MapLayers.h"

class QIcon;
class QProgressBar;

namespace tq::ui {

// Moves `bar` with a drawing's progress; the bar repaints at once, no window
// events are handled meanwhile.
app::gis::Progress BarProgress(QProgressBar* bar);

// The images of the map toolbars, drawn here: 0 arrow, 1 zoom in, 2 zoom
// out, 3 pan, 4 copy.
inline constexpr int kMapToolImageSize = 20;
QIcon MapToolImage(int button);

class MapCanvas : public QGraphicsView {
public:
    enum class Tool { Arrow, ZoomIn, ZoomOut, Pan };

    explicit MapCanvas(QWidget* parent = nullptr);

    // Rebuilds the scene from the layers (bottom layer first).
    void ShowLayers(const app::gis::LayerSet& layers);
    // The line features of the layer named `name` become one item that
    // paints them all in view coordinates (a layer of many lines); its
    // symbols and texts stay items of their own. Takes effect at the next
    // ShowLayers.
    void PaintLinesAsOneItem(const std::string& name);
    // Shows the rectangle lon1..lon2, lat1..lat2.
    void ShowArea(double lon1, double lat1, double lon2, double lat2);
    // The visible area in degrees (x longitude, y latitude, bottom-left origin).
    QRectF VisibleDegrees() const;
    // The visible width in miles.
    double Zoom() const;
    // Degrees of longitude one pixel of the view spans.
    double DegreesPerPixel() const;
    void SetTool(Tool tool);
    Tool CurrentTool() const { return m_tool; }
    void ZoomBy(double factor, QPointF sceneCentre);
    int ItemCount() const;

    std::function<void()> onViewChanged;
    std::function<void(double lon, double lat)> onPointer;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Tool m_tool = Tool::Arrow;
    bool m_panning = false;
    QPointF m_panFrom;
    QRectF m_wanted;  // the area asked for, kept on resize
    std::set<std::string> m_oneItemLayers;
};

}  // namespace tq::ui
