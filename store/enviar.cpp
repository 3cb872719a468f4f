#include "banco.h"
#include "postgres.h"
#include "sqlite.h"

#include <QCryptographicHash>
#include <QMap>
#include <QSqlDatabase>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace {

const QString NomeArquivo = QStringLiteral("lumaro-enviar-arquivo");
const QString NomeServidor = QStringLiteral("lumaro-enviar-servidor");

// Rows between two calls of the progress, and the bytes gathered before they go to the server.
constexpr qint64 LinhasPorAviso = 1000;
constexpr qsizetype BytesPorRemessa = 256 * 1024;

enum class Tipo { Inteiro, Texto, Bytes };

struct Coluna
{
    const char *nome; // as the SQL of both engines names it
    Tipo tipo;
    // A sort or group key: it holds only under the collator that wrote it.
    bool chave = false;
};

const Coluna ColunasAgenda[] = {
    {"\"código\"", Tipo::Inteiro}, {"nome", Tipo::Texto},     {"grupo", Tipo::Texto},
    {"tipo", Tipo::Texto},         {"cpf", Tipo::Texto},      {"nascimento", Tipo::Texto},
    {"pais", Tipo::Texto},         {"estado", Tipo::Texto},   {"cidade", Tipo::Texto},
    {"bairro", Tipo::Texto},       {"endereco", Tipo::Texto}, {"tel", Tipo::Texto},
    {"tel2", Tipo::Texto},         {"cel", Tipo::Texto},      {"email", Tipo::Texto},
    {"site", Tipo::Texto},         {"local", Tipo::Texto},    {"adicionais", Tipo::Texto},
    {"ordem_nome", Tipo::Bytes, true}, {"chave_grupo", Tipo::Texto, true},
};
const Coluna ColunasCompromisso[] = {
    {"codigo", Tipo::Inteiro}, {"Data", Tipo::Texto},  {"hora", Tipo::Texto},
    {"Titulo", Tipo::Texto},   {"local", Tipo::Texto}, {"descricao", Tipo::Texto},
    {"uid", Tipo::Texto},
};
const Coluna ColunasGrupo[] = {
    {"\"código\"", Tipo::Inteiro},
    {"nome", Tipo::Texto},
    {"chave", Tipo::Texto, true},
};
const Coluna ColunasFoto[] = {{"nome", Tipo::Texto}, {"dados", Tipo::Bytes}};
const Coluna ColunasAnotacoes[] = {{"mes", Tipo::Texto}, {"texto", Tipo::Texto}};

// A table copied whole, its key first.
struct Tabela
{
    const char *nome;
    const char *conteudo; // what its rows are, for a message
    std::span<const Coluna> colunas;
};
const Tabela Tabelas[] = {
    {"agenda", "contatos", ColunasAgenda},
    {"compromisso", "compromissos", ColunasCompromisso},
    {"grupo", "grupos", ColunasGrupo},
    {"foto", "fotos", ColunasFoto},
};

QByteArray nomes(std::span<const Coluna> colunas)
{
    QByteArray lista;
    for (const Coluna &coluna : colunas)
        lista += (lista.isEmpty() ? "" : ", ") + QByteArray(coluna.nome);
    return lista;
}

// The count of a table's rows and a digest of them in their order, each value with its length and NULL
// apart from an empty text; the server computes the same in resumoNoServidor().
class Resumo
{
public:
    void campo(Tipo tipo, QByteArrayView valor, bool nulo)
    {
        if (!m_linha.isEmpty())
            m_linha += '|';
        if (tipo == Tipo::Inteiro)
            m_linha.append(valor);
        else if (nulo)
            m_linha += 'N';
        else
            m_linha.append(QByteArray::number(valor.size()) + ':')
                .append(tipo == Tipo::Bytes ? valor.toByteArray().toHex() : valor.toByteArray());
    }
    void fimDaLinha()
    {
        m_todas.addData(QCryptographicHash::hash(m_linha, QCryptographicHash::Md5).toHex());
        m_linha.clear();
        ++m_linhas;
    }
    qint64 linhas() const { return m_linhas; }
    QByteArray texto() const { return QByteArray::number(m_linhas) + ' ' + (m_linhas ? m_todas.result().toHex() : QByteArray()); }

private:
    QByteArray m_linha;
    QCryptographicHash m_todas{QCryptographicHash::Md5};
    qint64 m_linhas = 0;
};

// The statement that gives Resumo::texto() of the rows of `tabela` on the server.
QByteArray resumoNoServidor(std::span<const Coluna> colunas, const char *tabela, const QByteArray &ordem,
                            const char *filtro = "")
{
    QByteArray linha;
    for (const Coluna &coluna : colunas) {
        const QByteArray nome(coluna.nome);
        if (!linha.isEmpty())
            linha += " || '|' || ";
        if (coluna.tipo == Tipo::Inteiro)
            linha += nome + "::text";
        else if (coluna.tipo == Tipo::Bytes)
            linha += "coalesce(octet_length(" + nome + ")::text || ':' || encode(" + nome + ", 'hex'), 'N')";
        else
            linha += "coalesce(octet_length(convert_to(" + nome + ", 'UTF8'))::text || ':' || " + nome + ", 'N')";
    }
    return "SELECT count(*)::text || ' ' || coalesce(md5(string_agg(md5(convert_to(" + linha + ", 'UTF8')), '' ORDER BY "
           + ordem + ")), '') FROM " + tabela + filtro;
}

// A value in COPY's text format: the delimiter, the line ends and the escape itself escaped.
void escapar(QByteArray &saida, QByteArrayView valor)
{
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const char *troca = nullptr;
        switch (valor[i]) {
        case '\\': troca = "\\\\"; break;
        case '\t': troca = "\\t"; break;
        case '\n': troca = "\\n"; break;
        case '\r': troca = "\\r"; break;
        default: continue;
        }
        saida.append(valor.sliced(inicio, i - inicio)).append(troca);
        inicio = i + 1;
    }
    saida.append(valor.sliced(inicio));
}

struct LiberarResultado
{
    void operator()(PGresult *resultado) const { PQclear(resultado); }
};
using Resultado = std::unique_ptr<PGresult, LiberarResultado>;

struct LiberarConsulta
{
    void operator()(sqlite3_stmt *consulta) const { sqlite3_finalize(consulta); }
};
using Consulta = std::unique_ptr<sqlite3_stmt, LiberarConsulta>;

// One sending, on the two private connections opened by its caller: the file is only read, the server
// written in one transaction that commits only after what it holds was checked against the file.
class Remessa
{
public:
    // `substituir`: the agenda on the server gives way to the file's (a restore), where a sending
    // wants an empty database.
    Remessa(sqlite3 *arquivo, PGconn *servidor, const Banco::ProgressoDoEnvio &progresso, bool substituir)
        : m_arquivo(arquivo), m_servidor(servidor), m_progresso(progresso), m_substituir(substituir)
    {
    }

    Banco::Envio enviar()
    {
        Banco::Envio envio;
        // One read transaction, so that what is counted, sent and checked is one state of the file,
        // however other users save meanwhile.
        if (!lerArquivo("BEGIN") || !prepararServidor() || !contar()) {
            encerrar();
            envio.erro = m_erro;
            return envio;
        }
        bool ok = avisar();
        for (const Tabela &tabela : Tabelas)
            ok = ok && copiar(tabela);
        ok = ok && copiarAnotacoes();
        for (size_t i = 0; i < std::size(Tabelas); ++i)
            ok = ok && continuarChaves(Tabelas[i], m_maiores[i]);
        ok = ok && conferir() && avisar();
        if (ok) {
            envio.contatos = m_resumos[0].linhas();
            envio.compromissos = m_resumos[1].linhas();
            envio.grupos = m_resumos[2].linhas();
            ok = confirmar(envio);
        }
        encerrar();
        envio.cancelado = m_cancelado;
        if (!ok && !m_cancelado)
            envio.erro = m_erro;
        return envio;
    }

private:
    bool lerArquivo(const char *sql)
    {
        if (sqlite3_exec(m_arquivo, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        return falhaNoArquivo();
    }
    bool falhaNoArquivo()
    {
        m_erro = Sqlite::descricaoSqlite(sqlite3_extended_errcode(m_arquivo), QString::fromUtf8(sqlite3_errmsg(m_arquivo)));
        return false;
    }
    Consulta preparar(const QByteArray &sql)
    {
        sqlite3_stmt *consulta = nullptr;
        if (sqlite3_prepare_v2(m_arquivo, sql.constData(), int(sql.size()), &consulta, nullptr) != SQLITE_OK)
            falhaNoArquivo();
        return Consulta(consulta);
    }

    bool falhaNoServidor(const PGresult *resultado)
    {
        m_erro = Banco::descricao(Postgres::erroDe(resultado, m_servidor));
        return false;
    }
    // Runs `sql` with `valores` as text; null, with the failure kept, unless it ends in `esperado`.
    Resultado executar(const QByteArray &sql, std::initializer_list<QByteArray> valores = {},
                       ExecStatusType esperado = PGRES_COMMAND_OK)
    {
        std::vector<const char *> parametros;
        for (const QByteArray &valor : valores)
            parametros.push_back(valor.constData());
        Resultado resultado(PQexecParams(m_servidor, sql.constData(), int(parametros.size()), nullptr, parametros.data(),
                                         nullptr, nullptr, 0));
        if (PQresultStatus(resultado.get()) == esperado)
            return resultado;
        falhaNoServidor(resultado.get());
        return nullptr;
    }
    // The first value of a query's first row ("" when it gave none), or null on a failure.
    std::optional<QByteArray> valor(const QByteArray &sql, std::initializer_list<QByteArray> valores = {})
    {
        const Resultado resultado = executar(sql, valores, PGRES_TUPLES_OK);
        if (!resultado)
            return std::nullopt;
        return PQntuples(resultado.get()) > 0 ? QByteArray(PQgetvalue(resultado.get(), 0, 0)) : QByteArray();
    }

    // Begins the server's transaction and makes sure the database holds no agenda yet; while the
    // sending lasts, other users may read it but nobody else writes it.
    bool prepararServidor()
    {
        if (!executar("BEGIN") || !executar("SET LOCAL lock_timeout = " + QByteArray::number(Sqlite::esperaMs))
            || !executar("LOCK TABLE agenda, compromisso, grupo, anotacoes, foto IN EXCLUSIVE MODE"))
            return false;
        // Other users go on reading the agenda being replaced until the commit.
        if (m_substituir && (!executar("DELETE FROM agenda") || !executar("DELETE FROM compromisso")
                             || !executar("DELETE FROM grupo") || !executar("DELETE FROM foto")
                             || !executar("UPDATE anotacoes SET texto = ''")))
            return false;
        const std::optional<QByteArray> ocupado = valor(
            "SELECT EXISTS (SELECT 1 FROM agenda) OR EXISTS (SELECT 1 FROM compromisso) OR EXISTS (SELECT 1 FROM grupo)"
            " OR EXISTS (SELECT 1 FROM anotacoes WHERE texto <> '')");
        if (!ocupado)
            return false;
        if (*ocupado != "f") {
            m_erro = QStringLiteral("o banco de dados do servidor já tem uma agenda; envie para um banco de dados vazio.");
            return false;
        }
        const std::optional<QByteArray> chaves = valor("SELECT versao FROM chaves");
        if (!chaves)
            return false;
        m_chavesDoServidor = *chaves;
        return true;
    }

    // What there is to send, and whether the key columns hold under the server's collator.
    bool contar()
    {
        const Consulta total = preparar("SELECT (SELECT count(*) FROM agenda) + (SELECT count(*) FROM compromisso)"
                                        " + (SELECT count(*) FROM grupo) + (SELECT count(*) FROM anotacoes) + (SELECT count(*) FROM foto),"
                                        " (SELECT versao FROM chaves)");
        if (!total)
            return false;
        if (sqlite3_step(total.get()) != SQLITE_ROW)
            return falhaNoArquivo();
        m_total = sqlite3_column_int64(total.get(), 0);
        const auto *versao = reinterpret_cast<const char *>(sqlite3_column_text(total.get(), 1));
        m_mesmasChaves = versao && !m_chavesDoServidor.isEmpty() && m_chavesDoServidor == versao;
        return true;
    }

    // Tells the progress; false when it cancels.
    bool avisar()
    {
        if (!m_progresso || m_progresso(m_feitas, m_total))
            return true;
        m_cancelado = true;
        return false;
    }

    bool remeter()
    {
        if (PQputCopyData(m_servidor, m_remessa.constData(), int(m_remessa.size())) != 1)
            return falhaNoServidor(nullptr);
        m_remessa.clear();
        return true;
    }

    // Sends every row of `tabela`, in the order of its key, through COPY.
    bool copiar(const Tabela &tabela)
    {
        const size_t indice = size_t(&tabela - Tabelas);
        const QByteArray colunas = nomes(tabela.colunas);
        const Consulta linhas = preparar("SELECT " + colunas + " FROM " + tabela.nome + " ORDER BY " + tabela.colunas[0].nome);
        if (!linhas || !executar("COPY " + QByteArray(tabela.nome) + " (" + colunas + ") FROM STDIN", {}, PGRES_COPY_IN))
            return false;
        Resumo &resumo = m_resumos[indice];
        qint64 &maior = m_maiores[indice];
        bool ok = true;
        int passo;
        while (ok && (passo = sqlite3_step(linhas.get())) == SQLITE_ROW) {
            for (int i = 0; i < int(tabela.colunas.size()); ++i) {
                const Coluna &coluna = tabela.colunas[size_t(i)];
                const bool nulo = sqlite3_column_type(linhas.get(), i) == SQLITE_NULL || (coluna.chave && !m_mesmasChaves);
                QByteArray numero;
                QByteArrayView valor;
                if (coluna.tipo == Tipo::Inteiro) {
                    const qint64 chave = sqlite3_column_int64(linhas.get(), i);
                    maior = std::max(maior, chave);
                    numero = QByteArray::number(chave);
                    valor = numero;
                } else if (!nulo) {
                    const void *dados = coluna.tipo == Tipo::Bytes ? sqlite3_column_blob(linhas.get(), i)
                                                                   : sqlite3_column_text(linhas.get(), i);
                    valor = QByteArrayView(static_cast<const char *>(dados), sqlite3_column_bytes(linhas.get(), i));
                }
                if (i > 0)
                    m_remessa += '\t';
                if (nulo)
                    m_remessa += "\\N";
                else if (coluna.tipo == Tipo::Bytes)
                    m_remessa += "\\\\x" + valor.toByteArray().toHex();
                else
                    escapar(m_remessa, valor);
                resumo.campo(coluna.tipo, valor, nulo);
            }
            m_remessa += '\n';
            resumo.fimDaLinha();
            ++m_feitas;
            ok = (m_remessa.size() < BytesPorRemessa || remeter()) && (m_feitas % LinhasPorAviso != 0 || avisar());
        }
        if (ok && passo != SQLITE_DONE)
            ok = falhaNoArquivo();
        ok = ok && (m_remessa.isEmpty() || remeter());
        m_remessa.clear();
        // Cut short, the COPY fails on the server and takes the transaction with it.
        if (PQputCopyEnd(m_servidor, ok ? nullptr : "envio interrompido") != 1)
            return ok && falhaNoServidor(nullptr);
        Resultado fim(PQgetResult(m_servidor));
        if (ok && PQresultStatus(fim.get()) != PGRES_COMMAND_OK)
            ok = falhaNoServidor(fim.get());
        while (Resultado resto{PQgetResult(m_servidor)})
            if (PQresultStatus(resto.get()) == PGRES_COPY_IN)
                break;
        return ok && (m_feitas % LinhasPorAviso == 0 || avisar());
    }

    // The server has the twelve months already: each gets the file's text. A month the server lacks is
    // added, so that no text of the file is left behind.
    bool copiarAnotacoes()
    {
        const Consulta linhas = preparar("SELECT mes, texto FROM anotacoes ORDER BY rowid");
        if (!linhas)
            return false;
        int passo;
        while ((passo = sqlite3_step(linhas.get())) == SQLITE_ROW) {
            const QByteArray mes(reinterpret_cast<const char *>(sqlite3_column_text(linhas.get(), 0)),
                                 sqlite3_column_bytes(linhas.get(), 0));
            const QByteArray texto(reinterpret_cast<const char *>(sqlite3_column_text(linhas.get(), 1)),
                                   sqlite3_column_bytes(linhas.get(), 1));
            const Resultado mudou = executar("UPDATE anotacoes SET texto = $2 WHERE mes = $1", {mes, texto});
            if (!mudou || (qstrcmp(PQcmdTuples(mudou.get()), "0") == 0
                           && !executar("INSERT INTO anotacoes (mes, texto) VALUES ($1, $2)", {mes, texto})))
                return false;
            m_anotacoes.insert(mes, texto);
            ++m_feitas;
        }
        return passo == SQLITE_DONE || falhaNoArquivo();
    }

    // New rows get keys past every key the file gave out, also those of its rows removed since. A
    // sequence restarted, unlike one set, goes back with the transaction. A table keyed by a name has none.
    bool continuarChaves(const Tabela &tabela, qint64 maior)
    {
        if (tabela.colunas[0].tipo != Tipo::Inteiro)
            return true;
        const Consulta sequencia = preparar("SELECT seq FROM sqlite_sequence WHERE name = ?");
        if (!sequencia)
            return false;
        sqlite3_bind_text(sequencia.get(), 1, tabela.nome, -1, SQLITE_STATIC);
        if (sqlite3_step(sequencia.get()) == SQLITE_ROW)
            maior = std::max(maior, sqlite3_column_int64(sequencia.get(), 0));
        const std::optional<QByteArray> nome = valor("SELECT pg_get_serial_sequence($1, $2)",
                                                     {tabela.nome, QByteArray(tabela.colunas[0].nome).replace('"', "")});
        return nome && executar("ALTER SEQUENCE " + *nome + " RESTART WITH " + QByteArray::number(std::max<qint64>(maior, 0) + 1));
    }

    // What the server now holds, against what was read from the file.
    bool conferir()
    {
        for (size_t i = 0; i < std::size(Tabelas); ++i) {
            const Tabela &tabela = Tabelas[i];
            const std::optional<QByteArray> noServidor =
                valor(resumoNoServidor(tabela.colunas, tabela.nome, tabela.colunas[0].nome));
            if (!noServidor)
                return false;
            if (*noServidor != m_resumos[i].texto())
                return diferente(tabela.conteudo);
        }
        Resumo anotacoes;
        for (auto i = m_anotacoes.cbegin(); i != m_anotacoes.cend(); ++i) {
            if (i.value().isEmpty())
                continue;
            anotacoes.campo(Tipo::Texto, i.key(), false);
            anotacoes.campo(Tipo::Texto, i.value(), false);
            anotacoes.fimDaLinha();
        }
        const std::optional<QByteArray> noServidor =
            valor(resumoNoServidor(ColunasAnotacoes, "anotacoes", "convert_to(mes, 'UTF8')", " WHERE texto <> ''"));
        if (!noServidor)
            return false;
        return *noServidor == anotacoes.texto() || diferente("textos das anotações");
    }
    bool diferente(const char *conteudo)
    {
        m_erro = QStringLiteral("os %1 no servidor não conferem com os do arquivo depois da cópia.").arg(QString::fromUtf8(conteudo));
        return false;
    }

    bool confirmar(Banco::Envio &envio)
    {
        Resultado fim(PQexec(m_servidor, "COMMIT"));
        if (PQresultStatus(fim.get()) == PGRES_COMMAND_OK)
            return true;
        falhaNoServidor(fim.get());
        // The answer to the commit was lost, not the commit itself perhaps.
        envio.incerto = Banco::tipoDoErro(Postgres::erroDe(fim.get(), m_servidor)) == Banco::Erro::Inalcancavel;
        if (envio.incerto)
            m_erro += QStringLiteral(" A conexão caiu enquanto o envio era confirmado: confira no servidor se a agenda"
                                     " chegou antes de enviá-la de novo.");
        return false;
    }

    // Ends both transactions; the server's, when it did not commit, leaves nothing behind.
    void encerrar()
    {
        if (PQtransactionStatus(m_servidor) != PQTRANS_IDLE)
            Resultado(PQexec(m_servidor, "ROLLBACK"));
        if (!sqlite3_get_autocommit(m_arquivo))
            sqlite3_exec(m_arquivo, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    sqlite3 *m_arquivo;
    PGconn *m_servidor;
    const Banco::ProgressoDoEnvio &m_progresso;
    bool m_substituir;
    QByteArray m_chavesDoServidor;
    bool m_mesmasChaves = false;
    qint64 m_total = 0;
    qint64 m_feitas = 0;
    bool m_cancelado = false;
    QString m_erro;
    QByteArray m_remessa;
    Resumo m_resumos[std::size(Tabelas)];
    qint64 m_maiores[std::size(Tabelas)] = {};
    QMap<QByteArray, QByteArray> m_anotacoes; // the text each month ends with, by the month's bytes
};

} // namespace

namespace Banco {

namespace {

// The agenda of the open file `arquivo` to `destino`, opened here on a private connection.
Envio remeter(sqlite3 *arquivo, const Servidor &destino, const ProgressoDoEnvio &progresso, bool substituir)
{
    Envio envio;
    envio.erro = Postgres::abrirConexao(NomeServidor, destino).texto;
    if (envio.erro.isEmpty())
        envio = Remessa(arquivo, Postgres::conexaoDe(QSqlDatabase::database(NomeServidor, false)), progresso, substituir)
                    .enviar();
    QSqlDatabase::removeDatabase(NomeServidor);
    return envio;
}

} // namespace

Envio enviarAgenda(const Arquivo &origem, const Servidor &destino, const ProgressoDoEnvio &progresso)
{
    Envio envio;
    // The file first: a wrong password or a damaged file stops the sending before the server is reached.
    envio.erro = Sqlite::abrirConexao(NomeArquivo, origem.caminho, origem.senha, false, Sqlite::Escrita::Nenhuma).texto;
    if (envio.erro.isEmpty())
        envio = remeter(Sqlite::handleDe(QSqlDatabase::database(NomeArquivo, false)), destino, progresso, false);
    QSqlDatabase::removeDatabase(NomeArquivo);
    return envio;
}

Envio substituirAgenda(const Arquivo &origem, const Servidor &destino)
{
    // A copy to restore is read as a file's restore reads it, through a private copy that takes the
    // journal beside it along: opened in place, a copy taken in the middle of a save would have that
    // journal rolled back into it, and removed.
    Envio envio;
    const QString motivo = Sqlite::usarCopia(origem.caminho, {caminhoLocal(), true, origem.senha}, [&](sqlite3 *copia) {
        envio = remeter(copia, destino, {}, true);
        return envio.erro;
    });
    envio.erro = motivo;
    return envio;
}

} // namespace Banco
