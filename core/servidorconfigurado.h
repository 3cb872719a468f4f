#pragma once

#include "banco.h"

#include <QString>

class QWidget;

// The database server the settings name. Its password never goes into the settings: the desktop's
// keyring keeps it, or, where no keyring answers, libpq's own password file.
namespace ServidorConfigurado {

// Whether the settings choose the server over the database files; not while the command line's
// --banco names a file for this run.
bool escolhido();
void escolher(bool servidor);

// The configured server, with the password the keyring holds for it, asked once per run and account.
// The password is empty when the keyring has none or does not answer: libpq then looks in its password
// file by itself.
Banco::Servidor ler();

// Keeps `servidor.senha` for its role on its server, port and database; an empty password removes the
// one kept. Where no keyring answers, the password goes to the password file instead, and the person
// is told so. Returns "" or why the password could not be kept, for a message box.
QString gravarSenha(const Banco::Servidor &servidor, QWidget *pai);

// The password file libpq reads: $PGPASSFILE, else ~/.pgpass.
QString arquivoDeSenhas();

} // namespace ServidorConfigurado
