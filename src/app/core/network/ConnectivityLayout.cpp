#include "app/core/network/ConnectivityLayout.h"

#include "common/db/Connection.h"

#include <cmath>
#include <cstdlib>

namespace tq::app {

int SlotY(int slot) { return viewer::kY0 + 2 * viewer::kRadius + (slot - 1) * 4 * viewer::kRadius; }

int PageCount(int elements) {
    return elements <= 0 ? 1 : (elements + viewer::kSlotsPerPage - 1) / viewer::kSlotsPerPage;
}

PageButtons SetPage(int page, int pageCount) {
    PageButtons b;
    b.up = page > 1;
    b.down = page < pageCount;
    b.label = "Page\r\n" + std::to_string(page) + "/" + std::to_string(pageCount);
    return b;
}

namespace {

double Heron(double a, double b, double c) {
    const double s = (a + b + c) / 2.0;
    const double q = s * (s - a) * (s - b) * (s - c);
    return q > 0 ? std::sqrt(q) : 0.0;
}

}  // namespace

bool IsPointInTriangle(double x1, double y1, double x2, double y2, double x3, double y3, double px, double py) {
    const auto d = [](double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); };
    const double a12 = d(x1, y1, x2, y2), a13 = d(x1, y1, x3, y3), a23 = d(x2, y2, x3, y3);
    const double p1 = d(x1, y1, px, py), p2 = d(x2, y2, px, py), p3 = d(x3, y3, px, py);
    const double whole = Heron(a12, a13, a23);
    const double parts = Heron(a12, p1, p2) + Heron(a13, p1, p3) + Heron(a23, p2, p3);
    return std::fabs(parts - whole) <= 0.001;
}

int FarBusBarHit(int x, int y, int page, int branchCount) {
    const int halfWidth = viewer::kBarWidthPixels * viewer::kTwipsPerPixel / 2;
    if (std::abs(x - viewer::kBarX) > halfWidth) return -1;
    for (int k = 1; k <= viewer::kSlotsPerPage; ++k) {
        if (std::abs(y - SlotY(k)) > viewer::kRadius) continue;
        const int e = k - 1 + (page - 1) * viewer::kSlotsPerPage;
        return e < branchCount ? e : -1;
    }
    return -1;
}

int SetBranchStatus(tq::db::Connection& db, long long bus, long long farBus, const std::string& ckt, bool inService) {
    return db.Execute(
        "UPDATE Branch SET Status = ?1 WHERE (FromBus = ?2 AND ToBus = ?3 AND CKT = ?4) OR "
        "(FromBus = ?3 AND ToBus = ?2 AND CKT = ?4)",
        {inService ? -1 : 0, bus, farBus, ckt});
}

}  // namespace tq::app
