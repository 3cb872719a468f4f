#pragma once

#include "leitorcontatos.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

// Reads any bytes as a file of `Leitor` and hands over every entry, mapped to our stored encodings.
template <class Leitor, class Cada>
void lerTudo(const uint8_t *dados, size_t tamanho, Cada cada)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    QBuffer entrada(&bytes);
    entrada.open(QIODevice::ReadOnly);
    Leitor leitor(entrada);
    ContatoLido contato;
    while (leitor.proximo(contato)) {
        QString erro;
        cada(contato, camposContato(contato.dados, erro));
    }
}
