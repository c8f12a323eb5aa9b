// A stand-in for the engine in the run tests: records its arguments in
// StandInArgs.txt beside the case database and, as StandIn.txt there says
// ("sleep <ms>", "status <int>" or "status empty", "exit <code>"), waits,
// writes TQStatus.txt and exits.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char* argv[]) {
    if (argc < 2) return 2;
    std::string db = argv[1];
    const std::string folder = db.substr(0, db.rfind('/'));
    {
        std::ofstream args(folder + "/StandInArgs.txt", std::ios::binary);
        for (int i = 0; i < argc; ++i) args << argv[i] << '\n';
    }
    std::ifstream plan(folder + "/StandIn.txt");
    std::string word, arg;
    int exitCode = 0;
    while (plan >> word >> arg) {
        if (word == "sleep") std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
        if (word == "exit") exitCode = std::stoi(arg);
        if (word == "status") {
            std::ofstream s(folder + "/TQStatus.txt", std::ios::binary);
            if (arg != "empty") {
                const std::int32_t v = std::stoi(arg);
                s.write(reinterpret_cast<const char*>(&v), 4);
            }
        }
    }
    return exitCode;
}
