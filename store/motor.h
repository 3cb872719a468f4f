#pragma once

// What differs between the engines behind the shared connection; nothing above the store includes this.

#include <QSqlDatabase>
#include <QByteArrayView>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>
#include <QVariantList>

#include <memory>

class LeituraMotor
{
public:
    virtual ~LeituraMotor() = default;
    // The next row; false at the end, and on a failure, which `erro` then describes.
    virtual bool proxima(QSqlError &erro) = 0;
    virtual int colunas() const = 0;
    virtual QString nome(int coluna) const = 0;
    // Valid until the next row; empty for NULL.
    virtual QUtf8StringView texto(int coluna) const = 0;
    virtual qint64 inteiro(int coluna) const = 0;
    // The value as it binds back into a statement of the same engine; null for NULL.
    virtual QVariant valor(int coluna) const = 0;
};

// A prepared statement run many times, its values bound from buffers that live until it has run.
class ComandoMotor
{
public:
    virtual ~ComandoMotor() = default;
    virtual void texto(int i, QByteArrayView valor) = 0;
    virtual void blob(int i, QByteArrayView valor) = 0;
    // The next row of a query; false at its end, and on a failure, which `erro` then describes.
    virtual bool proxima(QSqlError &erro) = 0;
    virtual QUtf8StringView coluna(int i) const = 0;
    // Runs a statement that gives no rows, ready to run again.
    virtual bool executar(QSqlError &erro) = 0;
};

// Many rows into one table (Banco::Insercao).
class InsercaoMotor
{
public:
    virtual ~InsercaoMotor() = default;
    virtual bool iniciar(QSqlError &erro) = 0;
    virtual void texto(int i, QByteArrayView valor) = 0;
    virtual void blob(int i, QByteArrayView valor) = 0;
    virtual bool gravar(QSqlError &erro) = 0;
    virtual bool concluir(QSqlError &erro) = 0;
};

class Motor
{
public:
    virtual ~Motor() = default;
    // Null when the statement cannot be prepared; a failure to start the query may instead be told
    // by the reader's first proxima().
    virtual std::unique_ptr<LeituraMotor> ler(const QSqlDatabase &db, const QString &sql,
                                              const QVariantList &valores) const = 0;
    // Null when the statement cannot be prepared, with `erro` saying why.
    virtual std::unique_ptr<ComandoMotor> comando(const QSqlDatabase &db, const QString &sql, QSqlError &erro) const = 0;
    virtual std::unique_ptr<InsercaoMotor> insercao(const QSqlDatabase &db, const QString &tabela,
                                                    const QStringList &colunas) const = 0;
    // Whether it is a database server's, whose data is not in a file of this machine.
    virtual bool ehServidor() const = 0;
    // Its name and version, as people know them ("SQLite 3.40.1", the server's "PostgreSQL 15.18").
    virtual QString nomeEVersao(const QSqlDatabase &db) const = 0;
    // The statement that opens a write transaction.
    virtual QString inicioDaEscrita() const = 0;
    // Commits the write transaction on `db`; false, with `erro` set, when nothing was written. A server
    // undoes the whole of a transaction in which any statement failed, and answers its COMMIT as if
    // it went through.
    virtual bool confirmar(QSqlDatabase &db, QString &erro) const = 0;
    // How long the statements on `db` wait for another user's lock.
    virtual void definirEspera(const QSqlDatabase &db, int ms) const = 0;
    // A number that moves when another connection commits, without waiting for a lock; -1 when it
    // cannot be told at the moment.
    virtual qint64 versaoDosDados(const QSqlDatabase &db) const = 0;
};

// `texto` with each lone surrogate as U+FFFD, as every text is bound on either engine: SQLite reads
// UTF-16 taking any surrogate for half of a pair, so a lone one would swallow the character after it,
// and Qt's UTF-8 for a server would write it as "?".
QString semSurrogatasSoltas(const QString &texto);

// The engine of an open connection (SQLite's for one that is not open).
const Motor &motorDe(const QSqlDatabase &db);

namespace Sqlite {
const Motor &motor();
}

namespace Postgres {
const Motor &motor();
// `sql` with each `?` outside quotes numbered $1, $2, … as the server's statements take them.
QString numerarMarcadores(const QString &sql);
}
