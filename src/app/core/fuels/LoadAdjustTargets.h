// The load profile adjustment dialog's state: the profile's peak, energy and
// load factor before adjustment, the targets (as scroll-bar percentages or
// typed), the reshaping by AdjustLoadProfile and its result. Accept hands
// the result back; Close leaves the profile as it was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tq::app {

class Prompt;

class LoadAdjustTargets {
public:
    LoadAdjustTargets(Prompt& prompt, const std::vector<float>& profile);

    float HistPeak() const { return m_histPeak; }
    double HistEnergy() const { return m_histEnergy; }
    std::string HistLFText() const;
    // The target boxes' texts.
    std::string targetPeak, targetEnergy, targetLF, peakPct = "100%", energyPct = "100%";
    int PeakScroll() const { return m_peakScroll; }
    int EnergyScroll() const { return m_energyScroll; }

    // A scroll value v stands for 100 - v percent (-100..99). A value that
    // would make the load factor exceed 1 is stepped back one percent at a
    // time, with its message.
    void SetPeakScroll(int v);
    void SetEnergyScroll(int v);
    // A typed target: the load factor and that quantity's percentage follow.
    void TypedPeak(const std::string& text);
    void TypedEnergy(const std::string& text);
    // The boxes of the values before adjustment are plain text: what is typed
    // there is the base of the bars and of the percentages from then on.
    void TypedHistPeak(const std::string& text);
    void TypedHistEnergy(const std::string& text);

    // atSmallest: "Smallest load value"; else "Medium load value".
    bool Adjust(bool atSmallest);
    bool AcceptEnabled() const { return m_acceptEnabled; }
    const std::vector<float>& Adjusted() const { return m_adjusted; }
    float ResultPeak() const { return m_resultPeak; }
    double ResultEnergy() const { return m_resultEnergy; }
    std::string ResultLFText() const;
    // The load factor of the boxes before and after adjustment.
    static double LoadFactor(double energy, float peak, std::size_t hours);
    // Copies the result into the profile.
    void Accept(std::vector<float>& profile);

private:
    void FollowTargets(bool peakEdited);

    Prompt& m_prompt;
    const std::vector<float>& m_profile;
    float m_histPeak = 0;
    double m_histEnergy = 0;
    // The numbers the boxes before adjustment stand for: the bars and the
    // percentages take the value of the box's text.
    double m_histPeakValue = 0, m_histEnergyValue = 0;
    int m_peakScroll = 0, m_energyScroll = 0;
    bool m_acceptEnabled = false;
    std::vector<float> m_adjusted;
    float m_resultPeak = 0;
    double m_resultEnergy = 0;
};

}  // namespace tq::app
