// What the fuel folder's dialogs share: small widget helpers and the
// factories of each source file.
#pragma once

#include "app/ui/fuels/FuelForms.h"
#include "app/ui/shell/CellKeys.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <QTableWidget>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tq::ui {

inline QString Qs(const std::string& s) { return QString::fromStdString(s); }

// A read-only table: whole rows selected, no editing in place.
QTableWidget* MakeTable(QWidget* parent, const QStringList& headers, const char* objectName);
void SetCell(QTableWidget* t, int row, int column, const std::string& text);
// A row of buttons (object names as given) after a stretch.
QHBoxLayout* ButtonRow(QWidget* parent, std::initializer_list<std::pair<const char*, const char*>> captionAndName,
                       std::vector<QPushButton*>& made, bool stretchFirst = true);
int CurrentRow(const QTableWidget* t);

std::unique_ptr<QDialog> MakeFuelDialog(FuelEnv& env, const app::FormRequest& request);
std::unique_ptr<QDialog> MakeEmissionDialog(FuelEnv& env, const app::FormRequest& request);
std::unique_ptr<QDialog> MakeShapeDialog(FuelEnv& env, const app::FormRequest& request);
std::unique_ptr<QDialog> MakeToolDialog(FuelEnv& env, const app::FormRequest& request);

}  // namespace tq::ui
