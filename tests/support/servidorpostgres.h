#pragma once

// A throw-away PostgreSQL cluster for the tests of the server engine: started in a temporary folder,
// reached through a Unix socket there, and removed with everything in it when the object goes.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class ServidorPostgres
{
public:
    // Starts the cluster with a database `lumaro` owned by the role `lumaro` (password "senha-dono").
    ServidorPostgres();
    ~ServidorPostgres();
    ServidorPostgres(const ServidorPostgres &) = delete;
    ServidorPostgres &operator=(const ServidorPostgres &) = delete;

    // "" when the cluster runs; else what went wrong (the tests fail on it: CI installs the server).
    const QString &falha() const { return m_falha; }
    QString soquete() const { return m_pasta.path() + QStringLiteral("/sock"); }

    // Runs `sql` as the superuser on `banco`; false with the server's message in `erro`.
    bool executar(const QString &sql, const QString &banco = QStringLiteral("lumaro"), QString *erro = nullptr);
    // A connection named `nome` to `banco` as `usuario` through the socket, open, or unopened with
    // its error.
    QSqlDatabase conectar(const QString &nome, const QString &usuario = QStringLiteral("lumaro"),
                          const QString &banco = QStringLiteral("lumaro"));

    bool parar();
    bool iniciar();

private:
    bool rodar(const QString &programa, const QStringList &argumentos, QString *saida = nullptr);

    QTemporaryDir m_pasta;
    QString m_binarios;
    QString m_usuario; // the system user the server runs as, when we are root
    QString m_falha;
};
