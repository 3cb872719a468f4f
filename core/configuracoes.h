#pragma once

#include <QString>

// The per-user settings of the program, all in one section.
namespace Configuracoes {

inline const QString Aplicacao = QStringLiteral("Lumaro");
inline const QString Secao = QStringLiteral("Configurações");

inline const QString RedeLocal = QStringLiteral("RedeLocal");
inline const QString EmRede = QStringLiteral("EmRede");
inline const QString SenhaBanco = QStringLiteral("SenhaBanco");
inline const QString EnderecoSite = QStringLiteral("EnderecoSite");

inline const QString SemRede = QStringLiteral("SemRede");
inline const QString SenhaPadrao = QStringLiteral("kqtrm7bx2vpa&*!?9");
inline const QString SitePadrao = QStringLiteral("https://lumaro.example");

QString ler(const QString &chave, const QString &padrao);
void gravar(const QString &chave, const QString &valor);

// Points this run at the database file `caminho` (the command line's --banco) without touching the
// stored settings: until the program ends, "RedeLocal" and "EmRede" are read and written in memory,
// so even the reset after a failed opening stays within this run. An empty path ends the override.
void sobreporBanco(const QString &caminho);

// Base address of the maker's site: scheme and host, no trailing slash.
QString enderecoSite();

} // namespace Configuracoes

inline const QString TextoCopyright = QStringLiteral("Copyright © 2026 Lumaro. Todos os direitos reservados.");
