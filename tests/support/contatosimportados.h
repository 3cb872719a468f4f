#pragma once

#include "importacao.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The contact files of tests/support/contatos, by name.
QString fixture(const char *nome);

// A limit no picture of the tests reaches.
inline constexpr qint64 SemLimite = qint64(1) << 30;

// The bytes of the picture an import kept for `local`, when it is kept where the agenda's other users
// see it: a file of `fotos` beside a database file, the agenda itself on a server; else none.
QByteArray fotoGuardada(const QString &local, const QString &fotos);

// The pictures imports kept: the files of `fotos`, or those of the agenda on a server.
QStringList fotosGuardadas(const QString &fotos);

// Writes `conteudo` as the whole file at `caminho`; the test stops when it cannot.
void gravarArquivo(const QString &caminho, const QByteArray &conteudo);

// Every stored row of `agenda`, the columns the program writes, in name order.
QStringList linhasGravadas(bool comLocal = true);

// The stored `coluna` of the contact named `nome`.
QString valor(const QString &nome, const char *coluna);

// Imports the file at `caminho` on a fresh shared connection, its pictures kept in `fotos`.
ResultadoImportacao importar(const QString &caminho, const QString &fotos);
