// One solver model kept across the passes of one kind (the dispatch context
// keeps one for its commitment passes and one for its dispatch passes). Every
// row and column gets a handle when it is first named and keeps it for good;
// a pass describes its LP by its items alone, and at each solve the kept model
// is brought to exactly that LP:
//   - a column the pass did not name is fixed at 0 with cost 0,
//   - a row the pass did not name is free,
//   - bounds, costs and coefficients the pass did not send take their fresh
//     defaults (column [0, +inf) at cost 0, row free, coefficient 0),
//   - rows and columns seen for the first time are appended,
// and everything else changes in place, so the basis of the previous solve of
// this kind stays. Only the lp folder's sources include this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lp/XASolverContext.h"

class ClpSimplex;

class XAPersistentModel {
public:
  XAPersistentModel();
  ~XAPersistentModel();

  // Brings `clp` (the model of this kind, null when it has to be built) to the
  // LP `cur` describes. Returns true when the solver model was (re)built: the
  // first time, or when an element appeared between a row and a column the
  // solver already held; the basis then carries over by handle. `matrixChanged`
  // reports a change of the matrix (the factorisation cannot be kept).
  bool Sync(std::unique_ptr<ClpSimplex>& clp, const XAModelData& cur, bool& matrixChanged);

  // Handle (solver position) of row `i` / column `j` of the last synced pass.
  int RowHandle(int i) const { return m_curRowHandle[std::size_t(i)]; }
  int ColumnHandle(int j) const { return m_curColHandle[std::size_t(j)]; }

  // Called when a new pass opens: handles of the pass are mapped afresh.
  void StartPass();
  // Forget the solver side (after a solver failure): the next Sync rebuilds.
  void Invalidate() { m_loaded = false; }

  int Rows() const { return int(m_rowKeys.size()); }
  int Columns() const { return int(m_colKeys.size()); }
  const std::vector<XANameKey>& RowKeys() const { return m_rowKeys; }
  const std::vector<XANameKey>& ColumnKeys() const { return m_colKeys; }

private:
  void Build(std::unique_ptr<ClpSimplex>& clp);

  // Handles.
  std::vector<XANameKey> m_rowKeys, m_colKeys;
  XAFlatIndex<XANameKey, XANameKeyHash> m_rowIndex, m_colIndex;
  std::vector<int> m_elemRow, m_elemCol;
  XAFlatIndex<std::uint64_t, XAElemKeyHash> m_elemIndex;

  // What the solver model holds (valid for the first m_loadedRows/... entries).
  std::vector<double> m_rowLower, m_rowUpper, m_colLower, m_colUpper, m_colCost, m_elemValue;
  // What this sync wants.
  std::vector<double> m_wantRowLower, m_wantRowUpper, m_wantColLower, m_wantColUpper, m_wantColCost,
      m_wantElemValue;
  bool m_loaded = false;
  int m_loadedRows = 0, m_loadedCols = 0, m_loadedElems = 0;

  // Handles of the open pass's rows, columns and elements (by their position
  // in the pass's model data).
  std::vector<int> m_curRowHandle, m_curColHandle, m_curElemHandle;
  // The handles of the pass before, by position: passes of a kind mostly name
  // the same things in the same order, so a handle there is tried first.
  std::vector<int> m_prevRowHandle, m_prevColHandle, m_prevElemHandle;
};
