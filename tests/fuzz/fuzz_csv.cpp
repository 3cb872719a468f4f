#include "csvcontatos.h"
#include "lertudo.h"

// Any bytes as a CSV file: the header is mapped and every record read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    lerTudo<LeitorCsv>(dados, tamanho, [](const ContatoLido &, const QList<QPair<QString, QString>> &) {});
    return 0;
}
