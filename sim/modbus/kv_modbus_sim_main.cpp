// kv_modbus_sim: the instrument's firmware loader as a Modbus RTU slave on a
// pseudo-terminal. Prints "READY <device>" and serves until stdin ends or
// reads "quit". Options: --link PATH, --identity N, --hardware N,
// --mismatch N, --fail-writes N, --exception CODE, --silent, --image FILE
// (the rebuilt image is written there at the end).
#include "ModbusSlaveServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    kv::sim::FlashLoaderSim sim;
    std::string link, imageFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kv_modbus_sim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--link") link = next();
        else if (a == "--identity") sim.identity = static_cast<std::uint16_t>(std::atoi(next().c_str()));
        else if (a == "--hardware") sim.hardware = static_cast<std::uint16_t>(std::atoi(next().c_str()));
        else if (a == "--mismatch") sim.mismatchedReadbacks = std::atoi(next().c_str());
        else if (a == "--fail-writes") sim.failedBlockWrites = std::atoi(next().c_str());
        else if (a == "--exception") sim.exceptionCode = std::atoi(next().c_str());
        else if (a == "--silent") sim.silent = true;
        else if (a == "--image") imageFile = next();
        else {
            std::fprintf(stderr, "kv_modbus_sim: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    kv::sim::ModbusSlaveServer server(sim);
    std::string error;
    if (!server.start(link, &error)) {
        std::fprintf(stderr, "kv_modbus_sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("READY %s\n", server.devicePath().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    server.stop();
    std::lock_guard<std::mutex> lock(sim.mutex());
    std::printf("headers %d blocks %d readbacks %d bytes %zu checksum %s switched-back %s\n", sim.headers,
                sim.dataBlocks, sim.readbacks, sim.image.size(),
                !sim.checksumReceived ? "none" : sim.checksumOk ? "ok" : "bad", sim.switchedBack ? "yes" : "no");
    if (!imageFile.empty()) {
        std::ofstream out(imageFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(sim.image.data()), static_cast<std::streamsize>(sim.image.size()));
    }
    return 0;
}
