// Bounded stand-in for libFuzzer: replays every file of the corpus folders given, then feeds
// generated inputs (structured frames, NUL bytes, very long frames, bytes above 127) until the
// time limit. Usage: fuzz_decoders [-max_total_time=N] [corpus dirs...]
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The target is linked in from elsewhere, so this declaration must keep C linkage and the same
// parameter types or the link fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Hands one input to the target as pointer and length, so NUL bytes inside it are passed on and do
// not end it.
void run(const std::string& s)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

std::string gera(std::mt19937& rng)
{
    // The lone NUL piece is built with a count because a plain literal would convert to an empty
    // string, and appending that would never make the input longer.
    static const std::string pedacos[] = {"\x02", "\x03", "\r", "\n", "[", "]", "U", ".", ",", "-",
                                          "E", "M", " ", "0", "1", "9", "12.50", "001250", std::string(1, '\0')};
    std::string s;
    // The target takes its first four bytes as settings and returns at once on shorter input, so
    // these are always present.
    for (int i = 0; i < 4; ++i)
        s.push_back(char(rng()));
    const int modo = int(rng() % 10) < 9 ? int(rng() % 3) : 3;  // one long frame in ten
    const size_t n = modo == 3 ? 20000 + rng() % 100000 : rng() % 300;
    // Appending a whole piece can overshoot the length by up to five characters, as when "001250"
    // is added one short of the goal. Mode 3 also ends up building from the pieces.
    while (s.size() < n + 4) {
        if (modo == 0)
            s.push_back(char(rng()));
        else if (modo == 1)
            s.push_back(char(0x80 + rng() % 128));
        else
            s += pedacos[rng() % std::size(pedacos)];
    }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    double limite = 3.0;
    std::vector<QString> pastas;
    for (int i = 1; i < argc; ++i) {
        // The prefix is 16 characters long, so the number starts at offset 16. Other dash options
        // are ignored and are not taken for folders.
        if (std::strncmp(argv[i], "-max_total_time=", 16) == 0)
            limite = std::atof(argv[i] + 16);
        else if (argv[i][0] != '-')
            pastas.push_back(QString::fromLocal8Bit(argv[i]));
    }
    size_t execucoes = 0;
    for (const QString& pasta : pastas) {
        const QDir dir(pasta);
        for (const QString& nome : dir.entryList(QDir::Files)) {
            QFile f(dir.filePath(nome));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray b = f.readAll();
            run(std::string(b.constData(), size_t(b.size())));
            ++execucoes;
        }
    }
    // The fixed seed repeats the same sequence in each run; the time limit only decides how far it
    // gets.
    std::mt19937 rng(12345);
    const auto inicio = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count() < limite) {
        run(gera(rng));
        ++execucoes;
    }
    std::printf("fuzz_decoders: %zu inputs without a crash\n", execucoes);
    return 0;
}
