#pragma once

#include "banco.h"

#include <QString>

// A server as an office names it: agenda.escritorio, port 5432, database "agenda", role "recepcao".
Banco::Servidor servidorDoEscritorio(const QString &senha = {});

// Replaces the text of the field `nome` of the open network settings window by typing, then presses Enter.
void digitarCampo(const char *nome, const QString &texto);

// Types `servidor` into the server fields of the open network settings window as the person would:
// each text replaced and ended with Enter, the port set, the secure mode picked from its list.
void digitarServidor(const Banco::Servidor &servidor);

// Whether `texto` is anywhere in the settings file, as written there or as read back.
bool nasConfiguracoes(const QString &texto);
