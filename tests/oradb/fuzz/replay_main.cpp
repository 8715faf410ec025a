// Replays the seed statements and a fixed number of mutants of them (fixed random seed)
// through the fuzz entry: a crash or an exception that is not oradb::Error fails the run.
//   oradb_fuzz_replay [--count N] [--seed S] [--write-corpus DIR]
#include "fuzz_target.h"
#include "seeds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {

const std::vector<std::string>& allSeeds()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v(std::begin(kSeeds), std::end(kSeeds));
        for (std::string& s : deepSeeds()) v.push_back(std::move(s));
        return v;
    }();
    return all;
}

std::string mutate(std::mt19937& rng, const std::string& base)
{
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    std::string s = base;
    const int rounds = 1 + int(rng() % 4);
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 7) {
        case 0:  // replace one byte
            if (!s.empty()) s[pick(s.size())] = char(rng() % 256);
            break;
        case 1: {  // delete a range
            if (s.empty()) break;
            size_t at = pick(s.size());
            s.erase(at, 1 + pick(std::min<size_t>(16, s.size() - at)));
            break;
        }
        case 2: {  // duplicate a range
            if (s.empty()) break;
            size_t at = pick(s.size());
            s.insert(at, s.substr(at, 1 + pick(24)));
            break;
        }
        case 3:
        case 4:  // insert a token
            s.insert(pick(s.size() + 1), kTokens[pick(std::size(kTokens))]);
            break;
        case 5: {  // splice with another seed
            const std::string other = kSeeds[pick(std::size(kSeeds))];
            s = s.substr(0, pick(s.size() + 1)) + other.substr(pick(other.size() + 1));
            break;
        }
        default:  // truncate
            s.resize(pick(s.size() + 1));
            break;
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    long count = 3000;
    unsigned seed = 20240315;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc) {
            count = std::atol(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (!std::strcmp(argv[i], "--write-corpus") && i + 1 < argc) {
            const std::string dir = argv[++i];
            for (size_t k = 0; k < allSeeds().size(); ++k) {
                std::ofstream(dir + "/seed" + std::to_string(k) + ".sql", std::ios::binary) << allSeeds()[k];
            }
            return 0;
        } else {
            std::fprintf(stderr, "usage: %s [--count N] [--seed S] [--write-corpus DIR]\n", argv[0]);
            return 2;
        }
    }

    for (const std::string& sql : allSeeds()) oradbfuzz::runOne(reinterpret_cast<const uint8_t*>(sql.data()), sql.size());
    std::mt19937 rng(seed);
    for (long i = 0; i < count; ++i) {
        // the long hostile seeds cost far more per run: every 50th mutant starts from one of them
        const size_t deep = allSeeds().size() - std::size(kSeeds);
        const std::string& base = i % 50 == 49 ? allSeeds()[std::size(kSeeds) + rng() % deep] : allSeeds()[rng() % std::size(kSeeds)];
        const std::string input = mutate(rng, base);
        oradbfuzz::runOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
    const auto& st = oradbfuzz::stats();
    std::printf("%zu seeds + %ld mutants: %ld ran, %ld ORA errors, %ld client errors\n", allSeeds().size(), count, st.ok,
                st.oraErrors, st.clientErrors);
    return 0;
}
