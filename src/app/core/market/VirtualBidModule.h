// The real-time companion a successful day-ahead-and-real-time run creates:
// <case>_RT beside the open case, built by the shared steps of CreateRT,
// made the open case and offered in the configuration form with "Go".
#pragma once

namespace tq::app {
class Tarvolen;
}

namespace tq::app::market {

class VirtualBidModule {
public:
    // False with a message naming the step when the companion was not made;
    // a refusal found before anything is written leaves the day-ahead case
    // open and untouched.
    static bool CreateRTCase(Tarvolen& window);
};

}  // namespace tq::app::market
