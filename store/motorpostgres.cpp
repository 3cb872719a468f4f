#include "motor.h"
#include "postgres.h"
#include "sqlite.h"

#include <QHash>
#include <QSqlDriver>

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

namespace Postgres {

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

// The cursors live in a read transaction of our own on their connection, begun by its first open read
// and ended by its last: each connection keeps its count, and whether the transaction is ours.
struct Transacao
{
    int cursores = 0;
    bool nossa = false;
};
QHash<PGconn *, Transacao> transacoes;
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
        Transacao &transacao = transacoes[conexao];
        if (transacao.cursores == 0 && PQtransactionStatus(conexao) == PQTRANS_IDLE) {
            m_erro = executar(conexao, "BEGIN READ ONLY");
            transacao.nossa = !m_erro.isValid();
        }
        if (m_erro.isValid())
            return;
        ++transacao.cursores;
        m_aberto = true;
        m_cursor = "lumaro_leitura_" + QByteArray::number(++cursores);

        QList<QByteArray> textos;
        std::vector<const char *> parametros;
        textos.reserve(valores.size());
        for (const QVariant &valor : valores)
            textos << (valor.isNull() ? QByteArray() : semSurrogatasSoltas(valor.toString()).toUtf8());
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
        Transacao &transacao = transacoes[m_conexao];
        if (--transacao.cursores > 0)
            return;
        // Nothing was written: ending it either way lets go of the snapshot, also after a failure.
        if (transacao.nossa)
            executar(m_conexao, "ROLLBACK");
        transacoes.remove(m_conexao);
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
    // Every value travels as text, which the server reads back into the column's type.
    QVariant valor(int coluna) const override
    {
        if (!m_lote || m_linha >= PQntuples(m_lote) || coluna >= PQnfields(m_lote)
            || PQgetisnull(m_lote, m_linha, coluna))
            return {};
        return texto(coluna).toString();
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

// Rows sent by one COPY in its text form, a buffer of them at a time.
class InsercaoPostgres : public InsercaoMotor
{
public:
    InsercaoPostgres(PGconn *conexao, const QString &tabela, const QStringList &colunas)
        : m_conexao(conexao), m_colunas(int(colunas.size())),
          m_copia(QStringLiteral("COPY %1 (%2) FROM STDIN").arg(tabela, colunas.join(QStringLiteral(", "))).toUtf8())
    {
        m_valores.resize(m_colunas);
    }
    ~InsercaoPostgres() override
    {
        // Cut short (a failure, a cancel): the COPY ends failed, and the transaction with it.
        if (m_copiando) {
            PQputCopyEnd(m_conexao, "cancelado");
            while (PGresult *resto = PQgetResult(m_conexao))
                PQclear(resto);
        }
    }

    bool iniciar(QSqlError &erro) override
    {
        PGresult *resultado = PQexec(m_conexao, m_copia.constData());
        m_copiando = PQresultStatus(resultado) == PGRES_COPY_IN;
        if (!m_copiando)
            erro = erroDe(resultado, m_conexao);
        PQclear(resultado);
        return m_copiando;
    }
    void texto(int i, QByteArrayView valor) override { m_valores[i - 1] = {valor, false}; }
    void blob(int i, QByteArrayView valor) override { m_valores[i - 1] = {valor, true}; }

    bool gravar(QSqlError &erro) override
    {
        static const char hexa[] = "0123456789abcdef";
        for (int c = 0; c < m_colunas; ++c) {
            if (c > 0)
                m_linhas += '\t';
            const auto &[valor, binario] = m_valores[c];
            if (binario) {
                m_linhas += "\\\\x";
                for (const char byte : valor) {
                    m_linhas += hexa[(uchar(byte) >> 4) & 0xF];
                    m_linhas += hexa[uchar(byte) & 0xF];
                }
                continue;
            }
            for (const char ch : valor) {
                switch (ch) {
                case '\\': m_linhas += "\\\\"; break;
                case '\t': m_linhas += "\\t"; break;
                case '\n': m_linhas += "\\n"; break;
                case '\r': m_linhas += "\\r"; break;
                default: m_linhas += ch;
                }
            }
        }
        m_linhas += '\n';
        return m_linhas.size() < TamanhoDoEnvio || enviar(erro);
    }

    bool concluir(QSqlError &erro) override
    {
        if (!enviar(erro))
            return false;
        m_copiando = false;
        bool ok = PQputCopyEnd(m_conexao, nullptr) == 1;
        // Every row is checked at the end: a refused one fails the whole COPY.
        while (PGresult *resultado = PQgetResult(m_conexao)) {
            if (ok && PQresultStatus(resultado) != PGRES_COMMAND_OK) {
                erro = erroDe(resultado, m_conexao);
                ok = false;
            }
            PQclear(resultado);
        }
        if (!ok && !erro.isValid())
            erro = erroDe(nullptr, m_conexao);
        return ok;
    }

private:
    static constexpr qsizetype TamanhoDoEnvio = 256 * 1024;

    bool enviar(QSqlError &erro)
    {
        if (!m_linhas.isEmpty() && PQputCopyData(m_conexao, m_linhas.constData(), int(m_linhas.size())) != 1) {
            erro = erroDe(nullptr, m_conexao);
            return false;
        }
        m_linhas.clear();
        return true;
    }

    PGconn *m_conexao;
    int m_colunas;
    QByteArray m_copia;
    std::vector<std::pair<QByteArrayView, bool>> m_valores;
    QByteArray m_linhas;
    bool m_copiando = false;
};

class MotorPostgres : public Motor
{
public:
    std::unique_ptr<LeituraMotor> ler(const QSqlDatabase &db, const QString &sql,
                                      const QVariantList &valores) const override
    {
        PGconn *conexao = Postgres::conexaoDe(db);
        return conexao ? std::make_unique<LeituraPostgres>(conexao, sql, valores) : nullptr;
    }
    std::unique_ptr<ComandoMotor> comando(const QSqlDatabase &db, const QString &sql, QSqlError &erro) const override
    {
        PGconn *conexao = Postgres::conexaoDe(db);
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
    std::unique_ptr<InsercaoMotor> insercao(const QSqlDatabase &db, const QString &tabela,
                                            const QStringList &colunas) const override
    {
        PGconn *conexao = Postgres::conexaoDe(db);
        return conexao ? std::make_unique<InsercaoPostgres>(conexao, tabela, colunas) : nullptr;
    }
    bool ehServidor() const override { return true; }
    QString nomeEVersao(const QSqlDatabase &db) const override
    {
        PGconn *conexao = Postgres::conexaoDe(db);
        const char *versao = conexao ? PQparameterStatus(conexao, "server_version") : nullptr;
        return QStringLiteral("PostgreSQL ") + QString::fromUtf8(versao ? versao : "");
    }
    // The wait goes with each write, as SET LOCAL: a SET would be undone by the rollback that ends a
    // read, and the server takes 0 for no limit at all, where the file takes it for no wait.
    QString inicioDaEscrita() const override
    {
        return QStringLiteral("BEGIN; SET LOCAL lock_timeout = %1").arg(qMax(m_espera, 1));
    }
    bool confirmar(QSqlDatabase &db, QString &erro) const override
    {
        PGconn *conexao = Postgres::conexaoDe(db);
        if (conexao && PQtransactionStatus(conexao) == PQTRANS_INERROR) {
            erro = Banco::descricao(Postgres::erro({}, QStringLiteral("25P02"), QSqlError::TransactionError));
            return false;
        }
        return Sqlite::executar(db, QStringLiteral("COMMIT"), erro);
    }
    void definirEspera(const QSqlDatabase &, int ms) const override { m_espera = ms; }
    qint64 versaoDosDados(const QSqlDatabase &db) const override
    {
        PGconn *conexao = Postgres::conexaoDe(db);
        if (!conexao)
            return -1;
        // The connection listens from its opening (Postgres::abrirConexao).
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
    mutable qint64 m_avisos = 0;
    mutable int m_espera = 5000;
};

} // namespace

namespace Postgres {

PGconn *conexaoDe(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "pg_conn*") == 0 ? *static_cast<PGconn *const *>(handle.constData())
                                                                          : nullptr;
}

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
