#pragma once

#include "leitorcontatos.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

// Reads any bytes as a file of `Leitor`, UTF-16 converted as the import does, and hands over every entry, mapped to our stored encodings.
template <class Leitor, class Cada>
void lerTudo(const uint8_t *dados, size_t tamanho, Cada cada)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    QBuffer entrada(&bytes);
    entrada.open(QIODevice::ReadOnly);
    std::unique_ptr<EntradaUtf8> conversao;
    Leitor leitor(entradaUtf8(entrada, conversao));
    ContatoLido contato;
    while (leitor.proximo(contato)) {
        QString erro;
        cada(contato, camposContato(contato.dados, erro));
    }
}
