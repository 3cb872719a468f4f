#pragma once

struct sqlite3;

// SQL functions and collations that every connection to our files needs. Each returns an SQLite
// result code; they must run before the first statement is prepared on the handle.
namespace Banco {

// PTBR: dictionary order as a Brazilian reader expects (case and accents only break ties).
// SEMCASO: equality without regard to case, accented letters included.
int registrarColacoes(sqlite3 *handle);

// like(pattern, text [, escape]) without regard to case for every letter, "%" and "_" as wildcards.
int registrarLike(sqlite3 *handle);

} // namespace Banco
