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

// The database server, when "BancoServidor" is "1"; its password is kept apart, never here.
inline const QString BancoServidor = QStringLiteral("BancoServidor");
inline const QString ServidorEndereco = QStringLiteral("ServidorEndereco");
inline const QString ServidorPorta = QStringLiteral("ServidorPorta");
inline const QString ServidorBanco = QStringLiteral("ServidorBanco");
inline const QString ServidorUsuario = QStringLiteral("ServidorUsuario");
inline const QString ServidorTls = QStringLiteral("ServidorTls");
inline const QString ServidorCa = QStringLiteral("ServidorCa");

inline const QString SemRede = QStringLiteral("SemRede");
inline const QString SenhaPadrao = QStringLiteral("kqtrm7bx2vpa&*!?9");
inline const QString SitePadrao = QStringLiteral("https://lumaro.example");
inline const QString PortaPadrao = QStringLiteral("5432");
inline const QString TlsPadrao = QStringLiteral("prefer");

QString ler(const QString &chave, const QString &padrao);
void gravar(const QString &chave, const QString &valor);

// Points this run at the database file `caminho` (the command line's --banco) without touching the
// stored settings: until the program ends, "RedeLocal", "EmRede" and "BancoServidor" are read and
// written in memory, so even the reset after a failed opening stays within this run, and a server
// the settings choose is not used. An empty path ends the override.
void sobreporBanco(const QString &caminho);

// Base address of the maker's site: scheme and host, no trailing slash.
QString enderecoSite();

} // namespace Configuracoes

inline const QString TextoCopyright = QStringLiteral("Copyright © 2026 Lumaro. Todos os direitos reservados.");
