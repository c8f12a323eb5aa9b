/*
 * Keeps a target peak and a target energy as box texts, with the load factor and percentages that
 * follow from them, and reshapes a load profile to meet them. The targets start at the profile's
 * own values; bars or typed texts then change one at a time, and FollowTargets refreshes what
 * hangs on it. Adjust reads both texts as numbers and fills m_adjusted, which Accept copies out.
 * The profile is held by reference and must outlive this object.
 */
#include "app/core/fuels/LoadAdjustTargets.h"

#include "app/core/fuels/LoadModule.h"
#include "app/core/shell/LoadProfileAdjust.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tq::app {

namespace {

double NumberOf(const std::string& text) { return IsNumericText(text) ? std::strtod(text.c_str(), nullptr) : 0.0; }

// Halves go to even: 95.46 becomes 954.6, then 955, and shows as "95.5 %".
std::string OneDecimalPct(double pct) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f %%", std::nearbyint(pct * 10.0) / 10.0);
    std::string s = buf;
    // The general form drops a zero decimal: "95 %", "95.5 %".
    const std::size_t dot = s.find(".0 ");
    if (dot != std::string::npos) s.erase(dot, 2);
    return s;
}

}  // namespace

LoadAdjustTargets::LoadAdjustTargets(Prompt& prompt, const std::vector<float>& profile)
    : m_prompt(prompt), m_profile(profile), m_adjusted(profile) {
    const int n = static_cast<int>(profile.size());
    if (n > 0) {
        m_histPeak = FindMaximum(profile, 0, n - 1).first;
        m_histEnergy = SumArray(profile, 0, n - 1);
    }
    m_histPeakValue = NumberOf(GeneralSingle(m_histPeak));
    m_histEnergyValue = NumberOf(GeneralDouble(m_histEnergy));
    targetPeak = GeneralSingle(m_histPeak);
    targetEnergy = GeneralDouble(m_histEnergy);
    FollowTargets(true);
    FollowTargets(false);
    targetLF = HistLFText();
    peakPct = "100%";
    energyPct = "100%";
}

// Energy over peak times hours: the peak is a single and the count of hours
// a 16-bit integer, so their product is a single; the quotient a double.
double LoadAdjustTargets::LoadFactor(double energy, float peak, std::size_t hours) {
    const float capacity = peak * static_cast<float>(hours);
    return energy / static_cast<double>(capacity);
}

std::string LoadAdjustTargets::HistLFText() const {
    return GeneralDouble(LoadFactor(m_histEnergy, m_histPeak, m_profile.size()));
}

// Only the edited quantity's percentage changes, while the load factor takes both targets. A peak
// of 900 on a base of 1000 gives "90 %". A peak or base below 1, which includes text that is no
// number, gives load factor "1" and leaves the percentage as it stood.
void LoadAdjustTargets::FollowTargets(bool peakEdited) {
    const double peak = NumberOf(targetPeak);
    const double energy = NumberOf(targetEnergy);
    const double before = peakEdited ? m_histPeakValue : m_histEnergyValue;
    if (peak >= 1 && before >= 1) {
        targetLF = GeneralDouble(energy / (peak * static_cast<double>(m_profile.size())));
        (peakEdited ? peakPct : energyPct) = OneDecimalPct(100.0 * (peakEdited ? peak : energy) / before);
    } else {
        targetLF = "1";
    }
}

void LoadAdjustTargets::SetPeakScroll(int v) {
    const double n = static_cast<double>(m_profile.size());
    // A refused value goes through continue, so --v runs and the clamp applies again. With a base
    // of 1000, 8760 hours and a target energy of 8,000,000, v = 10 gives 900 * 8760 = 7,884,000,
    // too little; 9 gives 7,971,600; 8 gives 8,059,200 and is kept, after two messages. At -100
    // the test is waived, which ends the loop.
    for (;; --v) {
        v = std::max(-100, std::min(99, v));
        const double peak = std::nearbyint(m_histPeakValue * (100 - v) * 0.01);
        if (peak * n < NumberOf(targetEnergy) && v > -100) {
            m_prompt.MessageBox("Load factor exceedings 1.0! Last peak reduction is cancelled!");
            continue;
        }
        m_peakScroll = v;
        targetPeak = GeneralDouble(peak);
        FollowTargets(true);
        // Replaces the percentage from FollowTargets, which starts from the rounded peak: a base
        // of 33 at v = 10 gives 29.7, rounded to 30, and would show "90.9 %".
        peakPct = std::to_string(100 - v) + " %";
        return;
    }
}

void LoadAdjustTargets::SetEnergyScroll(int v) {
    const double n = static_cast<double>(m_profile.size());
    // Here a refused step lowers the energy by one percent of the base, and 99 is accepted
    // untested.
    for (;; ++v) {
        v = std::max(-100, std::min(99, v));
        const double energy = std::nearbyint(m_histEnergyValue * (100 - v) * 0.01);
        if (energy > NumberOf(targetPeak) * n && v < 99) {
            m_prompt.MessageBox("Load factor exceedings 1.0! Last energy increase is cancelled!");
            continue;
        }
        m_energyScroll = v;
        targetEnergy = GeneralDouble(energy);
        FollowTargets(false);
        energyPct = std::to_string(100 - v) + " %";
        return;
    }
}

// The text is kept as typed, without the load factor limit of the bars and without moving
// m_peakScroll.
void LoadAdjustTargets::TypedPeak(const std::string& text) {
    targetPeak = text;
    FollowTargets(true);
}

void LoadAdjustTargets::TypedEnergy(const std::string& text) {
    targetEnergy = text;
    FollowTargets(false);
}

void LoadAdjustTargets::TypedHistPeak(const std::string& text) { m_histPeakValue = NumberOf(text); }

void LoadAdjustTargets::TypedHistEnergy(const std::string& text) { m_histEnergyValue = NumberOf(text); }

bool LoadAdjustTargets::Adjust(bool atSmallest) {
    // Cleared before the attempt, so a failure leaves zeros of the profile's length and nothing to
    // accept.
    m_adjusted.assign(m_profile.size(), 0.0f);
    m_acceptEnabled = false;
    std::vector<float> result;
    if (!AdjustLoadProfile(m_profile, static_cast<float>(NumberOf(targetPeak)), NumberOf(targetEnergy), atSmallest,
                           result)) {
        m_prompt.MessageBox("Adjustment failed!");
        return false;
    }
    m_adjusted = std::move(result);
    m_prompt.MessageBox("Adjustment successful!");
    const int n = static_cast<int>(m_adjusted.size());
    m_resultPeak = FindMaximum(m_adjusted, 0, n - 1).first;
    m_resultEnergy = SumArray(m_adjusted, 0, n - 1);
    m_acceptEnabled = true;
    return true;
}

std::string LoadAdjustTargets::ResultLFText() const {
    if (m_resultPeak <= 0) return {};
    return GeneralDouble(LoadFactor(m_resultEnergy, m_resultPeak, m_adjusted.size()));
}

// Precondition: AcceptEnabled() is true. Before a successful Adjust, m_adjusted holds the
// unchanged profile or zeros.
void LoadAdjustTargets::Accept(std::vector<float>& profile) {
    profile = m_adjusted;
    m_acceptEnabled = false;
}

}  // namespace tq::app
