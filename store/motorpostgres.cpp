#include "motor.h"
#include "postgres.h"

#include <QSqlDriver>

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

namespace Postgres {

PGconn *conexaoDe(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "pg_conn*") == 0 ? *static_cast<PGconn *const *>(handle.constData())
                                                                          : nullptr;
}

QSqlError erroDe(const PGresult *resultado, PGconn *conexao)
{
    const char *estado = resultado ? PQresultErrorField(resultado, PG_DIAG_SQLSTATE) : nullptr;
    const char *texto = resultado ? PQresultErrorMessage(resultado) : PQerrorMessage(conexao);
    return erro(QString::fromUtf8(texto).trimmed(), QString::fromLatin1(estado ? estado : ""), QSqlError::StatementError);
}

} // namespace Postgres

using Postgres::conexaoDe;
using Postgres::erroDe;

namespace {

// Rows are fetched from a cursor a batch at a time: the first batch is about a screen, so a list shows
// it at once, and the batches grow so a long read makes few round trips.
constexpr int PrimeiroLote = 128;
constexpr int MaiorLote = 8192;

// The cursors live in a read transaction of our own, begun by the first open read and ended by the last.
int cursoresAbertos = 0;
bool transacaoNossa = false;
quint64 cursores = 0;

// Runs a statement that gives no rows; "" or the failure.
QSqlError executar(PGconn *conexao, const char *sql)
{
    PGresult *resultado = PQexec(conexao, sql);
    const QSqlError erro = PQresultStatus(resultado) == PGRES_COMMAND_OK ? QSqlError() : erroDe(resultado, conexao);
    PQclear(resultado);
    return erro;
}

class LeituraPostgres : public LeituraMotor
{
public:
    LeituraPostgres(PGconn *conexao, const QString &sql, const QVariantList &valores) : m_conexao(conexao)
    {
        if (cursoresAbertos == 0 && PQtransactionStatus(conexao) == PQTRANS_IDLE) {
            m_erro = executar(conexao, "BEGIN READ ONLY");
            transacaoNossa = !m_erro.isValid();
        }
        if (m_erro.isValid())
            return;
        ++cursoresAbertos;
        m_aberto = true;
        m_cursor = "lumaro_leitura_" + QByteArray::number(++cursores);

        QList<QByteArray> textos;
        std::vector<const char *> parametros;
        textos.reserve(valores.size());
        for (const QVariant &valor : valores)
            textos << (valor.isNull() ? QByteArray() : valor.toString().toUtf8());
        for (qsizetype i = 0; i < textos.size(); ++i)
            parametros.push_back(valores[i].isNull() ? nullptr : textos[i].constData());
        const QByteArray declaracao = "DECLARE " + m_cursor + " NO SCROLL CURSOR FOR "
                                      + Postgres::numerarMarcadores(sql).toUtf8();
        PGresult *resultado = PQexecParams(conexao, declaracao.constData(), int(parametros.size()), nullptr,
                                           parametros.data(), nullptr, nullptr, 0);
        if (PQresultStatus(resultado) != PGRES_COMMAND_OK)
            m_erro = erroDe(resultado, conexao);
        PQclear(resultado);
        if (!m_erro.isValid())
            buscar(PrimeiroLote);
    }

    ~LeituraPostgres() override
    {
        PQclear(m_lote);
        if (!m_aberto)
            return;
        if (PQtransactionStatus(m_conexao) == PQTRANS_INTRANS)
            executar(m_conexao, ("CLOSE " + m_cursor).constData());
        if (--cursoresAbertos == 0 && transacaoNossa) {
            transacaoNossa = false;
            // Nothing was written: ending it either way lets go of the snapshot, also after a failure.
            executar(m_conexao, "ROLLBACK");
        }
    }

    bool proxima(QSqlError &erro) override
    {
        if (m_erro.isValid()) {
            erro = m_erro;
            return false;
        }
        if (!m_lote)
            return false;
        if (++m_linha < PQntuples(m_lote))
            return true;
        if (m_ultimo)
            return false;
        buscar(qMin(m_pedido * 4, MaiorLote));
        if (m_erro.isValid()) {
            erro = m_erro;
            return false;
        }
        return ++m_linha < PQntuples(m_lote);
    }

    int colunas() const override { return m_lote ? PQnfields(m_lote) : 0; }
    QString nome(int coluna) const override { return QString::fromUtf8(PQfname(m_lote, coluna)); }
    QUtf8StringView texto(int coluna) const override
    {
        if (!m_lote || m_linha >= PQntuples(m_lote) || coluna >= PQnfields(m_lote)
            || PQgetisnull(m_lote, m_linha, coluna))
            return {};
        return QUtf8StringView(PQgetvalue(m_lote, m_linha, coluna), PQgetlength(m_lote, m_linha, coluna));
    }
    qint64 inteiro(int coluna) const override
    {
        const QUtf8StringView valor = texto(coluna);
        return valor.isEmpty() ? 0 : std::strtoll(valor.data(), nullptr, 10);
    }

private:
    void buscar(int linhas)
    {
        m_pedido = linhas;
        PQclear(m_lote);
        m_lote = PQexec(m_conexao, ("FETCH " + QByteArray::number(linhas) + " FROM " + m_cursor).constData());
        m_linha = -1;
        if (PQresultStatus(m_lote) != PGRES_TUPLES_OK) {
            m_erro = erroDe(m_lote, m_conexao);
            PQclear(m_lote);
            m_lote = nullptr;
            return;
        }
        m_ultimo = PQntuples(m_lote) < linhas;
    }

    PGconn *m_conexao;
    QByteArray m_cursor;
    PGresult *m_lote = nullptr;
    int m_linha = -1;
    int m_pedido = 0;
    bool m_ultimo = false;
    bool m_aberto = false;
    QSqlError m_erro;
};

// A statement prepared on the server. A text goes as text, which the server reads as the column's type
// needs (a number, a date); a blob goes in binary form with its length, so nothing in it is escaped.
class ComandoPostgres : public ComandoMotor
{
public:
    ComandoPostgres(PGconn *conexao, QByteArray nome) : m_conexao(conexao), m_nome(std::move(nome)) {}
    ~ComandoPostgres() override
    {
        terminarConsulta();
        // In a failed transaction the server refuses it; the name is never used again anyway.
        ::executar(m_conexao, ("DEALLOCATE " + m_nome).constData());
    }

    void texto(int i, QByteArrayView valor) override
    {
        // A text value ends at its NUL, so it is copied with one.
        ligar(i, {}, 0);
        m_textos[i - 1] = valor.toByteArray();
        m_valores[i - 1] = m_textos[i - 1].constData();
    }
    void blob(int i, QByteArrayView valor) override { ligar(i, valor, 1); }

    bool proxima(QSqlError &erro) override
    {
        PQclear(m_linha);
        m_linha = nullptr;
        if (!m_consultando) {
            // Row by row: a query over every contact need not be held whole in memory.
            if (!PQsendQueryPrepared(m_conexao, m_nome.constData(), int(m_valores.size()), m_valores.data(),
                                     m_tamanhos.data(), m_formatos.data(), 0)
                || !PQsetSingleRowMode(m_conexao)) {
                erro = erroDe(nullptr, m_conexao);
                return false;
            }
            m_consultando = true;
        }
        m_linha = PQgetResult(m_conexao);
        if (PQresultStatus(m_linha) == PGRES_SINGLE_TUPLE)
            return true;
        if (PQresultStatus(m_linha) != PGRES_TUPLES_OK)
            erro = erroDe(m_linha, m_conexao);
        terminarConsulta();
        return false;
    }

    QUtf8StringView coluna(int i) const override
    {
        if (!m_linha || PQntuples(m_linha) == 0 || i >= PQnfields(m_linha) || PQgetisnull(m_linha, 0, i))
            return {};
        return QUtf8StringView(PQgetvalue(m_linha, 0, i), PQgetlength(m_linha, 0, i));
    }

    bool executar(QSqlError &erro) override
    {
        PGresult *resultado = PQexecPrepared(m_conexao, m_nome.constData(), int(m_valores.size()), m_valores.data(),
                                             m_tamanhos.data(), m_formatos.data(), 0);
        const bool ok = PQresultStatus(resultado) == PGRES_COMMAND_OK;
        if (!ok)
            erro = erroDe(resultado, m_conexao);
        PQclear(resultado);
        return ok;
    }

private:
    void ligar(int i, QByteArrayView valor, int formato)
    {
        if (i > int(m_valores.size())) {
            m_valores.resize(i, "");
            m_tamanhos.resize(i, 0);
            m_formatos.resize(i, 0);
            m_textos.resize(i);
        }
        m_valores[i - 1] = valor.data() ? valor.data() : "";
        m_tamanhos[i - 1] = int(valor.size());
        m_formatos[i - 1] = formato;
    }
    // What is left of a query is read and dropped, so the connection serves the next statement.
    void terminarConsulta()
    {
        PQclear(m_linha);
        m_linha = nullptr;
        if (!m_consultando)
            return;
        m_consultando = false;
        while (PGresult *resto = PQgetResult(m_conexao))
            PQclear(resto);
    }

    PGconn *m_conexao;
    QByteArray m_nome;
    std::vector<const char *> m_valores;
    std::vector<int> m_tamanhos;
    std::vector<int> m_formatos;
    std::vector<QByteArray> m_textos;
    PGresult *m_linha = nullptr;
    bool m_consultando = false;
};

class MotorPostgres : public Motor
{
public:
    std::unique_ptr<LeituraMotor> ler(const QSqlDatabase &db, const QString &sql,
                                      const QVariantList &valores) const override
    {
        PGconn *conexao = conexaoDe(db);
        return conexao ? std::make_unique<LeituraPostgres>(conexao, sql, valores) : nullptr;
    }
    std::unique_ptr<ComandoMotor> comando(const QSqlDatabase &db, const QString &sql, QSqlError &erro) const override
    {
        PGconn *conexao = conexaoDe(db);
        if (!conexao)
            return nullptr;
        static quint64 comandos = 0;
        QByteArray nome = "lumaro_comando_" + QByteArray::number(++comandos);
        PGresult *resultado = PQprepare(conexao, nome.constData(), Postgres::numerarMarcadores(sql).toUtf8().constData(), 0, nullptr);
        const bool ok = PQresultStatus(resultado) == PGRES_COMMAND_OK;
        if (!ok)
            erro = erroDe(resultado, conexao);
        PQclear(resultado);
        return ok ? std::make_unique<ComandoPostgres>(conexao, std::move(nome)) : nullptr;
    }
    QString inicioDaEscrita() const override { return QStringLiteral("BEGIN"); }
    void definirEspera(const QSqlDatabase &db, int ms) const override
    {
        // Waits for row and table locks only; a statement that runs long is not cut short.
        if (PGconn *conexao = conexaoDe(db))
            executar(conexao, ("SET lock_timeout = " + QByteArray::number(ms)).constData());
    }
    qint64 versaoDosDados(const QSqlDatabase &db) const override
    {
        PGconn *conexao = conexaoDe(db);
        if (!conexao)
            return -1;
        // LISTEN inside a read transaction would end with it: it waits for a moment between them.
        if (conexao != m_ouvindo) {
            if (PQtransactionStatus(conexao) != PQTRANS_IDLE || executar(conexao, "LISTEN lumaro").isValid())
                return -1;
            m_ouvindo = conexao;
            m_avisos = 0;
        }
        if (!PQconsumeInput(conexao))
            return -1;
        while (PGnotify *aviso = PQnotifies(conexao)) {
            // Our own saves are no news to us.
            if (aviso->be_pid != PQbackendPID(conexao))
                ++m_avisos;
            PQfreemem(aviso);
        }
        return m_avisos;
    }

private:
    mutable PGconn *m_ouvindo = nullptr;
    mutable qint64 m_avisos = 0;
};

} // namespace

namespace Postgres {

const Motor &motor()
{
    static const MotorPostgres postgres;
    return postgres;
}

QString numerarMarcadores(const QString &sql)
{
    QString numerada;
    numerada.reserve(sql.size() + 8);
    QChar aspas;
    int numero = 0;
    for (const QChar c : sql) {
        if (!aspas.isNull()) {
            // A doubled quote inside a literal closes and reopens it, which this reading does too.
            if (c == aspas)
                aspas = QChar();
        } else if (c == u'\'' || c == u'"') {
            aspas = c;
        } else if (c == u'?') {
            numerada += u'$' + QString::number(++numero);
            continue;
        }
        numerada += c;
    }
    return numerada;
}

} // namespace Postgres
