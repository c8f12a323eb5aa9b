// The reserve and ancillary-service requirement panel shared by the load area,
// region and combined area/region editors: the total reserve block kept in
// the owner's own row, the six service rows of AreaRegionAS and the seven
// shape boxes. The class holds the box texts as the form shows them; the
// forms copy them to and from their controls.
#pragma once

#include "app/prompt/Prompt.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

// AreaRegionAS.Type of the owner.
enum class ReserveOwner { LoadArea = 1, Region = 2, Combined = 3 };

// One service frame.
struct ServiceBoxes {
    bool enforce = false;
    std::string baseLoad;    // percent (100 x the stored fraction)
    std::string generation;  // percent
    std::string mw;
    bool largestUnit = false;
    std::string capMultiplier;
    bool shapeFlag = false;
    std::string shape;  // selected shape name, "" for no selection
    std::string shapeMultiplier;
    bool operator==(const ServiceBoxes&) const = default;
};

// The total reserve block.
struct TotalBoxes {
    std::string baseLoad;    // percent
    std::string reserve;     // percent
    std::string generation;  // percent
    std::string mw;
    bool largestUnit = false;
    std::string capMultiplier;
    bool shapeFlag = false;
    std::string shape;
    std::string shapeMultiplier;
    std::string spin;  // percent
    bool enforce = false;
    bool commit = false;
    bool dispatch = false;
    bool operator==(const TotalBoxes&) const = default;
};

// A message box the form shows (the application's title when title is "";
// no icon unless one is given).
struct PanelMessage {
    std::string text;
    std::string title;
    MsgIcon icon = MsgIcon::None;
};

inline constexpr int kServiceCount = 6;
// The service names of the messages, by ASType - 1: "regulation down", ...
const char* ServiceName(int index);
// The tab captions: "Regulation Down", ...
const char* ServiceCaption(int index);
// The control infixes: "RD", "FD", "RU", "SR", "NS", "FU".
const char* ServiceInfix(int index);

class ReserveRequirements {
public:
    explicit ReserveRequirements(ReserveOwner owner) : m_owner(owner) {}

    ReserveOwner Owner() const { return m_owner; }
    long long OwnerId() const { return m_id; }

    // Fills the total block from the owner row (false when the row is gone),
    // shows the service rows (for an owner without any, six new rows with
    // the owner's ShapeAdderID, added by SaveServices) and fills the shape
    // boxes.
    bool Load(tq::db::Connection& db, long long ownerId);
    // Service rows and shape boxes only (the load area editor fills its own
    // total block from its field table, then calls this).
    void LoadServices(tq::db::Connection& db, long long ownerId, long long ownerShapeId);
    // Puts the values a new owner starts with into the service boxes.
    void ResetServices();

    // The percent checks in the editor's order: 16 for a region (generation
    // first) or a combined zone (base load first), the 12 service checks for
    // a load area. "" when all pass, else the first failure's message.
    std::string Check() const;
    std::string CheckServices() const;

    // The region and combined editors' total block: owner columns and the
    // four check boxes (ReserveSelect 0 for a region).
    void SaveOwnerColumns(tq::db::Connection& db) const;
    // Shape multiplier, flag and ID of the total block (region, combined).
    // A shape multiplier that is no number adds its message; the rest is
    // still written.
    void SaveTotalShape(tq::db::Connection& db, std::vector<PanelMessage>& messages) const;
    // The six service rows.
    void SaveServices(tq::db::Connection& db, std::vector<PanelMessage>& messages) const;

    // ShapeAdderID of a shape name: the row's ID, 1 when no row has it.
    static long long ShapeId(tq::db::Connection& db, std::string_view shapeName);

    // "New" of a shape box (0: the total block, 1 to 6: the service of that
    // ASType) with the name the input dialog gave. An empty name does
    // nothing; a name that cannot make a file name, or one already listed,
    // gives its message and creates nothing. Otherwise adds the shape row,
    // appends the name to the boxes, selects it in its own box and writes
    // Shape_<name>.dat into the case folder.
    std::vector<PanelMessage> NewShape(tq::db::Connection& db, const std::string& caseFolder, int box,
                                       std::string_view name);

    TotalBoxes total;
    std::array<ServiceBoxes, kServiceCount> services;
    // Entries of the seven shape boxes: [0] the total block, [k] service k.
    std::array<std::vector<std::string>, kServiceCount + 1> shapeLists;

private:
    ReserveOwner m_owner;
    long long m_id = 0;
    long long m_ownerShapeId = 1;  // the shape a service row added at save starts with
    // True when the owner has a service row of any ASType.
    bool HasAnyServiceRow(tq::db::Connection& db, long long ownerId) const;
};

// Why a shape name cannot make a file name ("" when it can).
std::string ShapeNameProblem(std::string_view name);
// The text of a reserve shape file: 2008, every hour holding value.
std::string ReserveShapeFileText(float value);

// A shape multiplier box's number as its single-precision column keeps it
// (the single's decimal value: "1.1" is stored as 1.1).
double ShapeMultiplierValue(const std::string& text);

// Number as a percent box shows a stored fraction (100 x value).
std::string PercentText(double fraction);
// The text an up-down control beside a percent box gives it: the number the
// box begins with (0 when none) one up or down, kept within 0 to 100.
std::string StepPercentText(const std::string& text, bool up);

}  // namespace tq::app
