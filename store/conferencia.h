#pragma once

// The check of a database file's pages, and the memory of the files checked on this PC; nothing above
// the store includes this.

#include <QString>

#include <functional>

struct sqlite3;

namespace Sqlite {

// What says that a file is as it was when it was checked: the change counter of its header, which every
// commit moves, and its size.
struct MarcaDoArquivo
{
    quint32 contador = 0;
    qint64 tamanho = -1;
    bool operator==(const MarcaDoArquivo &) const = default;
};

enum class Veredito {
    Bom,
    Danificado,
    // The file is as it was when it was checked last: its pages were not read.
    JaConferido,
    Interrompido,
    // Another user holds the file, or it could not be read: nothing is known.
    Ocupado,
    Falhou,
};

struct Resultado
{
    Veredito veredito = Veredito::Falhou;
    MarcaDoArquivo marca;
};

// The file's mark as remembered on this PC after its last good check (an empty mark when none).
MarcaDoArquivo marcaLembrada(const QString &caminho);
void lembrar(const QString &caminho, const MarcaDoArquivo &marca);

// Checks the pages of the file behind `banco` under one read lock, unless its mark is `lembrada`.
// `antes` runs with the lock held, before the pages are read; false from it stops the check there.
Resultado conferirPaginas(sqlite3 *banco, const MarcaDoArquivo &lembrada, const std::function<bool()> &antes = {});

// The mark of the file behind `banco` now, read under a read lock; false when it cannot be read.
bool marcaAtual(sqlite3 *banco, MarcaDoArquivo &marca);

// The shared connection's file is checked on a thread of its own, on a read-only connection of its own,
// after the event under way (the first screen of a list); `concluida` runs on this thread with the
// result, once, unless the check is ended first. A check that was stopped, or met another user's lock,
// is no result: it starts again later.
void conferirDepois(const QString &caminho, std::function<void(const Resultado &)> concluida);
// A write of ours begins: a check under way stops at once, and starts again after a quiet while.
void interromperConferencia();
// The connection changes or the program ends: the check stops, and its thread is gone on return.
void encerrarConferencia();

} // namespace Sqlite
