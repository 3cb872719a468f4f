#pragma once

#include "banco.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// A throw-away PostgreSQL 15 cluster in a temporary folder, for the tests of the server engine. The
// superuser reaches it without a password through its Unix socket in that folder; the roles below
// log in with their passwords over TCP on 127.0.0.1, where the server offers TLS under a self-signed
// certificate. As root the server runs as a temporary system user, since initdb refuses root. The
// destructor stops it and removes the folder and the user; should the test process die first, a
// watcher process does the same.
class ServidorPostgres
{
public:
    // The owner of the databases made here, and a role that may only read them.
    static const QString Dono;
    static const QString SenhaDono;
    static const QString Leitor;
    static const QString SenhaLeitor;

    ServidorPostgres();
    ~ServidorPostgres();
    ServidorPostgres(const ServidorPostgres &) = delete;
    ServidorPostgres &operator=(const ServidorPostgres &) = delete;

    // "" once the cluster runs with its roles and its first database; else why not, for the test to
    // fail on (missing PostgreSQL binaries included).
    QString falha() const { return m_falha; }

    // The first database, the owner's, made with the cluster.
    QString banco() const;
    // `usuario` with `senha` on `banco` (the first when empty) over TCP on 127.0.0.1, TLS as "prefer".
    Banco::Servidor servidor(const QString &usuario, const QString &senha, const QString &banco = {}) const;
    int porta() const { return m_porta; }
    QString pastaSocket() const;
    // The server's certificate, which is its own authority; and an authority that signed nothing here.
    QString certificado() const;
    QString certificadoAlheio() const;

    // A new empty database of the owner, which the reader may read as it may read the first one.
    bool criarBanco(const QString &nome);
    // Runs `sql` as the superuser on `banco` (the first when empty) through the socket; `saida` gets
    // the rows psql printed, unaligned. A failure is written to the test log.
    bool executar(const QString &sql, const QString &banco = {}, QString *saida = nullptr);

    // pg_ctl restart -m fast: every open connection is cut.
    bool reiniciar();
    bool rodando() const { return m_rodando; }
    bool parar();
    bool iniciar();

private:
    bool rodar(const QString &programa, const QStringList &argumentos, bool comoServidor, QString *saida = nullptr);
    bool gerarCertificado(const QString &nome);
    void vigiar();

    QTemporaryDir m_pasta;
    QString m_binarios;
    QString m_usuario; // the temporary system user, when this process is root
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    int m_porta = 0;
    bool m_rodando = false;
    QString m_falha;
    pid_t m_vigia = -1;
    int m_tubo = -1; // the watcher reads the other end
};
