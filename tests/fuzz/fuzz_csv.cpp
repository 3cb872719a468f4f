#include "csvcontatos.h"

#include <QBuffer>

#include <cstdint>

// Any bytes as a CSV file: the header is mapped and every record read and stored in our encodings.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    QBuffer entrada(&bytes);
    entrada.open(QIODevice::ReadOnly);
    LeitorCsv leitor(entrada);
    ContatoLido contato;
    while (leitor.proximo(contato)) {
        QString erro;
        camposContato(contato.dados, erro);
    }
    return 0;
}
