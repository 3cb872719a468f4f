#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

struct sqlite3;

// SQL functions and collations that every connection to our files needs, and the key columns that
// stand in for collations in the file. Each registration returns an SQLite result code; they must run
// before the first statement is prepared on the handle.
namespace Banco {

// PTBR and SEMCASO, the collations that files of schema version 1 name; newer files name none.
int registrarColacoes(sqlite3 *handle);

// like(pattern, text [, escape]) without regard to case for every letter, "%" and "_" as wildcards.
int registrarLike(sqlite3 *handle);

// The sort key of a name: bytes whose plain order is the dictionary order a Brazilian reader expects
// (letter case and then the exact bytes only break ties).
QByteArray chaveOrdem(QStringView nome);

// A group name without its trailing blanks and without regard to case, for equality.
QString chaveGrupo(QStringView nome);

// Names the collator and the Unicode tables behind the keys.
QString versaoChaves();

// Whether keys written under `gravada` (a versaoChaves() of some program) come from an older collator
// than ours, or from one we cannot name: only those are rebuilt, so that two machines sharing a file do
// not rebuild back and forth; an older program keeps the newer keys.
bool chavesAntigas(const QString &gravada);

} // namespace Banco
