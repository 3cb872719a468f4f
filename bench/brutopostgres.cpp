/*
 * Runs statements through libpq and turns their results into rows that can be timed or compared. A
 * statement's result passes through conferido(), which owns it and stops the run on an unexpected
 * status, so callers carry no error paths. Contact reads end in guardarContatos(), fed either by
 * one whole result or by the cursor that abrirCursor() declares inside a transaction and buscar()
 * reads; the reader then ends that transaction. lerTabela() takes a table out as text, and
 * copiarBruto() writes such tables back through COPY.
 */
#include "brutopostgres.h"

#include "banco.h"

#include <libpq-fe.h>

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

using Resultado = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The result of `sql`, which must end in `esperado`; the run stops otherwise.
Resultado conferido(PGconn *db, PGresult *resultado, ExecStatusType esperado, const char *sql)
{
    Resultado r(resultado, &PQclear);
    // A null result counts as PGRES_FATAL_ERROR, so it fails this check too; its message then has
    // to come from the connection.
    if (PQresultStatus(r.get()) != esperado)
        qFatal("%s: %s", sql, r ? PQresultErrorMessage(r.get()) : PQerrorMessage(db));
    return r;
}

Resultado consultar(PGconn *db, const char *sql, const char *parametro = nullptr)
{
    // The address of the local pointer serves as an array of one value; with no parameter the
    // count is 0. The last 0 asks for text results, which the strtoll() calls rely on.
    return conferido(db, PQexecParams(db, sql, parametro ? 1 : 0, nullptr, &parametro, nullptr, nullptr, 0),
                     PGRES_TUPLES_OK, sql);
}

int colunaBruta(const PGresult *r, const char *nome)
{
    for (int i = 0; i < PQnfields(r); ++i)
        if (strcasecmp(PQfname(r, i), nome) == 0)
            return i;
    qFatal("no column %s", nome);
}

std::string_view textoBruto(const PGresult *r, int linha, int coluna)
{
    // The view points into the result, so it must not outlive it. A NULL reads as empty text here;
    // a caller that must tell the two apart asks PQgetisnull() first.
    return {PQgetvalue(r, linha, coluna), size_t(PQgetlength(r, linha, coluna))};
}

// A value in COPY's text form: the escape, the delimiter and the line ends escaped.
void escapar(std::string &saida, std::string_view valor)
{
    // Escaping the backslash keeps a value made of the two characters \N from being read as COPY's
    // NULL: it goes out as \\N. Going byte by byte is enough, since none of these bytes occurs
    // inside a multi-byte UTF-8 character.
    for (const char c : valor) {
        switch (c) {
        case '\\': saida += "\\\\"; break;
        case '\t': saida += "\\t"; break;
        case '\n': saida += "\\n"; break;
        case '\r': saida += "\\r"; break;
        default: saida += c;
        }
    }
}

void enviar(PGconn *db, std::string &bloco)
{
    if (PQputCopyData(db, bloco.data(), int(bloco.size())) != 1)
        qFatal("COPY: %s", PQerrorMessage(db));
    // The caller goes on filling the same string, so rows left in it would be sent twice.
    bloco.clear();
}

} // namespace

PGconn *conectarBruto(const Banco::Servidor &servidor)
{
    // `valores` holds bare pointers into these arrays, so they need names that live until the
    // connection call returns.
    const QByteArray host = servidor.endereco.toUtf8();
    const QByteArray porta = QByteArray::number(servidor.porta);
    const QByteArray banco = servidor.banco.toUtf8();
    const QByteArray usuario = servidor.usuario.toUtf8();
    const QByteArray senha = servidor.senha.toUtf8();
    const char *const chaves[] = {"host", "port", "dbname", "user", "password", "client_encoding", "options", nullptr};
    // Values pair with `chaves` by position, and both lists end in a null. pg_catalog is named
    // after public because the server searches it first when the path leaves it out.
    const char *const valores[] = {host.constData(), porta.constData(), banco.constData(), usuario.constData(),
                                   senha.constData(), "UTF8", "-c search_path=public,pg_catalog -c cursor_tuple_fraction=0.5", nullptr};
    // The 0 keeps the database name literal, even one that looks like a connection string. The
    // caller owns the connection returned.
    PGconn *db = PQconnectdbParams(chaves, valores, 0);
    if (PQstatus(db) != CONNECTION_OK)
        qFatal("raw connection: %s", PQerrorMessage(db));
    return db;
}

void executarBruto(PGconn *db, const char *sql)
{
    conferido(db, PQexec(db, sql), PGRES_COMMAND_OK, sql);
}

namespace {

// The one marker of the window's statements, numbered as the server takes it.
std::string numerado(const char *sql)
{
    std::string comando(sql);
    // Turns "like ?" into "like $1". Only the first mark is replaced, so a statement may hold one
    // parameter; one without a mark passes unchanged.
    if (const size_t marcador = comando.find('?'); marcador != std::string::npos)
        comando.replace(marcador, 1, "$1");
    return comando;
}

void abrirCursor(PGconn *db, const char *sql, const char *parametro)
{
    // A cursor declared without WITH HOLD exists only inside a transaction. Its name is fixed, so
    // the caller must end this transaction before opening another.
    executarBruto(db, "BEGIN READ ONLY");
    const std::string cursor = "DECLARE bruto NO SCROLL CURSOR FOR " + numerado(sql);
    // The parameter is bound here, once; the FETCH statements that follow carry none.
    conferido(db, PQexecParams(db, cursor.c_str(), parametro ? 1 : 0, nullptr, &parametro, nullptr, nullptr, 0),
              PGRES_COMMAND_OK, cursor.c_str());
}

Resultado buscar(PGconn *db, int linhas)
{
    return consultar(db, ("FETCH " + std::to_string(linhas) + " FROM bruto").c_str());
}

void guardarContatos(const PGresult *r, LinhasBrutas &linhas)
{
    std::array<int, 16> indices;
    // Columns are found by name once per result, not per row, since `select *` gives them in the
    // table's order.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = colunaBruta(r, CamposContato[i]);
    std::array<std::string_view, 16> valores;
    for (int l = 0; l < PQntuples(r); ++l) {
        for (size_t i = 0; i < indices.size(); ++i)
            valores[i] = textoBruto(r, l, indices[i]);
        // The first field is the row's key: it goes in as a number as well as in its text form.
        // The views in `valores` are still valid because the caller holds the result during this
        // call.
        guardarContato(linhas, std::strtoll(PQgetvalue(r, l, indices[0]), nullptr, 10), valores);
    }
}

} // namespace

LinhasBrutas contatosBrutos(PGconn *db, const char *sql, const char *parametro, int limite)
{
    LinhasBrutas linhas(16);
    // A negative limit means all rows, with no cursor or transaction around the read.
    if (limite < 0) {
        guardarContatos(consultar(db, numerado(sql).c_str(), parametro).get(), linhas);
        return linhas;
    }
    abrirCursor(db, sql, parametro);
    guardarContatos(buscar(db, limite).get(), linhas);
    executarBruto(db, "ROLLBACK");
    return linhas;
}

LinhasBrutas contatosEmLotes(PGconn *db, const char *sql, const char *parametro)
{
    LinhasBrutas linhas(16);
    abrirCursor(db, sql, parametro);
    // Batches run 128, 512, 2048, 8192 and then stay at 8192. With 1000 rows the third fetch
    // brings 360, fewer than 2048, and ends the loop.
    for (int lote = 128;; lote = std::min(lote * 4, 8192)) {
        const Resultado r = buscar(db, lote);
        guardarContatos(r.get(), linhas);
        // A short batch marks the end. When the rows exactly fill the batches, as 640 do with 128
        // and 512, one more fetch returns none and stops it.
        if (PQntuples(r.get()) < lote)
            break;
    }
    executarBruto(db, "ROLLBACK");
    return linhas;
}

LinhasBrutas estatisticasBrutas(PGconn *db, std::string &totais)
{
    {
        const Resultado t = consultar(db, TotaisContatos);
        totais = textoTotais(std::strtoll(PQgetvalue(t.get(), 0, 0), nullptr, 10),
                             std::strtoll(PQgetvalue(t.get(), 0, 1), nullptr, 10));
    }
    const Resultado grupos = consultar(db, "select * from grupo");
    const char *const contagem = "SELECT count(*) FROM agenda WHERE chave_grupo = $1";
    // This prepares the unnamed statement, which PQexecParams() also uses: a consultar() between
    // here and the loop's end would replace it. The group rows are therefore read beforehand.
    conferido(db, PQprepare(db, "", contagem, 1, nullptr), PGRES_COMMAND_OK, contagem);
    const int nome = colunaBruta(grupos.get(), "nome");
    const int chave = colunaBruta(grupos.get(), "chave");
    LinhasBrutas linhas(2);
    for (int l = 0; l < PQntuples(grupos.get()); ++l) {
        linhas.novaLinha(0);
        linhas.celula(textoBruto(grupos.get(), l, nome));
        // The key is passed on as the text the server sent; it points into `grupos`, which lives
        // through the loop.
        const char *dobrado = PQgetvalue(grupos.get(), l, chave);
        const Resultado n = conferido(db, PQexecPrepared(db, "", 1, &dobrado, nullptr, nullptr, 0), PGRES_TUPLES_OK, contagem);
        linhas.celula(textoBruto(n.get(), 0, 0));
    }
    return linhas;
}

TabelaBruta lerTabela(PGconn *db, const std::string &nome, const std::string &colunas)
{
    const std::string sql = "SELECT " + colunas + " FROM " + nome;
    const Resultado r = consultar(db, sql.c_str());
    TabelaBruta tabela{nome, colunas, {}};
    tabela.linhas.reserve(size_t(PQntuples(r.get())));
    for (int l = 0; l < PQntuples(r.get()); ++l) {
        std::vector<std::string> &linha = tabela.linhas.emplace_back();
        for (int c = 0; c < PQnfields(r.get()); ++c) {
            // Checked before the copy, because afterwards a NULL would look the same as an empty
            // text.
            if (PQgetisnull(r.get(), l, c))
                qFatal("%s: a NULL in column %d", sql.c_str(), c);
            linha.emplace_back(textoBruto(r.get(), l, c));
        }
    }
    // The server promises no row order without ORDER BY, so sorting lets operator== compare two
    // tables by content. The order is that of text: "10" comes before "9".
    std::sort(tabela.linhas.begin(), tabela.linhas.end());
    return tabela;
}

void copiarBruto(PGconn *db, const std::vector<const TabelaBruta *> &tabelas)
{
    // As the program's COPY: the rows go in buffers of 256 KB.
    constexpr size_t Remessa = 256 * 1024;
    executarBruto(db, "BEGIN");
    std::string bloco;
    // The size is checked after a whole row, so a block can pass 256 KB by part of its last row;
    // the extra 4096 bytes take that without growing the string in the usual case.
    bloco.reserve(Remessa + 4096);
    for (const TabelaBruta *tabela : tabelas) {
        const std::string copia = "COPY " + tabela->nome + " (" + tabela->colunas + ") FROM STDIN";
        conferido(db, PQexec(db, copia.c_str()), PGRES_COPY_IN, copia.c_str());
        for (const std::vector<std::string> &linha : tabela->linhas) {
            for (size_t c = 0; c < linha.size(); ++c) {
                if (c > 0)
                    bloco += '\t';
                escapar(bloco, linha[c]);
            }
            bloco += '\n';
            if (bloco.size() >= Remessa)
                enviar(db, bloco);
        }
        // Sends what stayed below the limit; it must go before the COPY is ended.
        enviar(db, bloco);
        if (PQputCopyEnd(db, nullptr) != 1)
            qFatal("COPY: %s", PQerrorMessage(db));
        // Errors in the rows themselves, such as a broken constraint, show up in this result and
        // not while the data is being sent.
        conferido(db, PQgetResult(db), PGRES_COMMAND_OK, copia.c_str());
        // libpq gives results until a null; reading up to it leaves the connection idle for the
        // next COPY or the COMMIT.
        while (PGresult *resto = PQgetResult(db))
            PQclear(resto);
    }
    executarBruto(db, "COMMIT");
}
