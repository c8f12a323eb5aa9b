// The DC susceptance matrix (B matrix) of the network, base and contingency.
#include <cmath>
#include <cstdio>

#include "common/Log.h"
#include "engine/network/NetworkModel.h"
#include "engine/sparse/SparseMatrix.h"

namespace {

// Limits how often the small-reactance warning is written: outside run mode 2 it needs the
// first-hour flag, so hourly rebuilds do not repeat it.
bool ReportSmallReactance(const NetworkData& net) {
    return net.m_params.m_runMode == 2 || net.m_params.m_firstHourOfStudy;
}

// The reactance the matrix uses: magnitudes below 1e-6 become +1e-6.
double StampReactance(const Branch& br, bool report) {
    double x = br.X;
    if (std::fabs(x) < 1e-6) {
        if (report) {
            char text[160];
            std::snprintf(text, sizeof text, "Line reactance less than tolerance value: From Bus %d To Bus %d CKT %s",
                          br.FromBus, br.ToBus, br.CKT.c_str());
            LogWarning(text);
        }
        // A small negative value also turns positive. 1/x therefore stays finite and its magnitude
        // is at most about 1e6.
        x = 1e-6;
    }
    return x;
}

// Must pass before IsSwing or any matrix access, because both use the indices without a check of
// their own.
bool EndsValid(const NetworkData& net, const Branch& br) {
    const int n = static_cast<int>(net.m_buses.size());
    return br.m_fromBusIndex >= 0 && br.m_fromBusIndex < n && br.m_toBusIndex >= 0 && br.m_toBusIndex < n;
}

bool IsSwing(const NetworkData& net, int bus) { return net.m_buses[static_cast<size_t>(bus)].m_reference != 0; }

// Turns the row of each reference bus into an identity row. It has to run after the branches are
// stamped, because it overwrites the diagonal instead of adding to it.
int SetReferenceDiagonals(const NetworkData& net, SparseMatrix& matrix) {
    for (size_t s = 0; s < net.m_buses.size(); ++s) {
        if (net.m_buses[s].m_reference == 0) continue;
        const int r = static_cast<int>(s) + 1;
        double* diag = matrix.GetElement(r, r);
        if (diag == nullptr) return 1;
        *diag = 1.0;
    }
    return 0;
}

}  // namespace

// Adds b = 1/X of each modelled non-DC branch to both end diagonals and subtracts it from the two
// off-diagonals; X = 0.1 gives b = 10. Contingency trips are ignored (IsModeled gets 0). With
// `factor` false the caller must factor the matrix before solving. After an error past creation,
// the slot holds an incomplete matrix.
int BuildBMatrix(NetworkData& net, std::unique_ptr<SparseMatrix>& slot, bool factor, bool report) {
    const int n = static_cast<int>(net.m_buses.size());
    slot = SparseMatrix::Create(n);
    if (slot == nullptr) {
        LogError("Failed to Create Base Jacobian Matrix object.");
        return 1;
    }
    SparseMatrix& matrix = *slot;
    matrix.Clear();
    const bool monteCarlo = net.m_params.m_monteCarlo;
    const bool writeReport = report && ReportSmallReactance(net);
    for (const Branch& br : net.m_branches) {
        if (br.m_type == kBranchDCLine || !br.IsModeled(0, monteCarlo)) continue;
        if (!EndsValid(net, br)) {
            LogError("Invalid bus index of branch " + br.m_nameKey);
            return 1;
        }
        // Bus positions count from 0, matrix rows and columns from 1.
        const int f = br.m_fromBusIndex + 1;
        const int t = br.m_toBusIndex + 1;
        const double b = 1.0 / StampReactance(br, writeReport);
        if (IsSwing(net, f - 1) || IsSwing(net, t - 1)) {
            // Only the other end's diagonal (nothing when both are swing buses).
            const int other = IsSwing(net, f - 1) ? t : f;
            // `other` is t exactly when f is a swing bus, so this skips the branch only when both
            // ends are swing buses.
            if (IsSwing(net, other - 1) && other == t) continue;
            // The off-diagonal can be dropped because the swing angle is taken as zero, but b must
            // still count in the other bus's diagonal.
            double* diag = matrix.GetElement(other, other);
            if (diag == nullptr) {
                LogError("Unable to allocate memory for B matrix elements.");
                return 1;
            }
            *diag += b;
            continue;
        }
        // All four elements are fetched before one is changed, so a failed allocation leaves no
        // half-stamped branch. Parallel branches add up in the same elements.
        double* ff = matrix.GetElement(f, f);
        double* tt = matrix.GetElement(t, t);
        double* ft = matrix.GetElement(f, t);
        double* tf = matrix.GetElement(t, f);
        if (ff == nullptr || tt == nullptr || ft == nullptr || tf == nullptr) {
            LogError("Unable to allocate memory for B matrix elements.");
            return 1;
        }
        *ff += b;
        *tt += b;
        *ft -= b;
        *tf -= b;
    }
    if (SetReferenceDiagonals(net, matrix) != 0) {
        LogError("Unable to allocate memory for B matrix elements.");
        return 1;
    }
    if (factor && matrix.Factor() != kSparseOkay) {
        LogError("Error in factorizing Jacobian matrix.");
        return 1;
    }
    return 0;
}

// Same matrix rules as BuildBMatrix, but branches tripped by a contingency or a later event are
// left out (IsModeled gets 1). Here the off-diagonals next to a swing bus are created and held at
// zero instead of being omitted.
int BuildContBMatrix(NetworkData& net, std::unique_ptr<SparseMatrix>& slot, bool factor) {
    const int n = static_cast<int>(net.m_buses.size());
    slot = SparseMatrix::Create(n);
    if (slot == nullptr) {
        LogError("Failed to initialize B matrix.");
        return 1;
    }
    SparseMatrix& matrix = *slot;
    matrix.Clear();
    const bool monteCarlo = net.m_params.m_monteCarlo;
    const bool writeReport = ReportSmallReactance(net);
    for (const Branch& br : net.m_branches) {
        if (br.m_type == kBranchDCLine || !br.IsModeled(1, monteCarlo)) continue;
        if (!EndsValid(net, br)) {
            LogError("Invalid bus index of branch " + br.m_nameKey);
            return 1;
        }
        const int f = br.m_fromBusIndex + 1;
        const int t = br.m_toBusIndex + 1;
        const double b = 1.0 / StampReactance(br, writeReport);
        double* ii = matrix.GetElement(f, f);
        if (ii == nullptr) {
            LogError("Unable to allocate memory for bii");
            return 1;
        }
        double* ij = matrix.GetElement(f, t);
        if (ij == nullptr) {
            LogError("Unable to allocate memory for bij");
            return 1;
        }
        double* ji = matrix.GetElement(t, f);
        if (ji == nullptr) {
            LogError("Unable to allocate memory for bji");
            return 1;
        }
        double* jj = matrix.GetElement(t, t);
        if (jj == nullptr) {
            LogError("Unable to allocate memory for bjj");
            return 1;
        }
        const bool swingF = IsSwing(net, f - 1);
        const bool swingT = IsSwing(net, t - 1);
        if (swingF || swingT) {
            // Assigning 1 instead of adding keeps the swing diagonal at 1 however many branches
            // meet there.
            if (swingF) *ii = 1.0; else *ii += b;
            if (swingT) *jj = 1.0; else *jj += b;
            *ij = 0.0;
            *ji = 0.0;
        } else {
            *ii += b;
            *jj += b;
            *ij -= b;
            *ji -= b;
        }
    }
    // Still needed after the loop: a reference bus without a modelled branch has not been touched
    // yet, and its empty row would make the matrix singular.
    if (SetReferenceDiagonals(net, matrix) != 0) {
        LogError("Unable to allocate memory for bii");
        return 1;
    }
    if (factor && matrix.Factor() != kSparseOkay) {
        LogError("Error in factorizing the contingency Jacobian matrix");
        return 1;
    }
    return 0;
}
