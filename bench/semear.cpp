/*
 * Fills the local database with generated groups, contacts and appointments for the benches to
 * measure. Each seeding function starts its own generator from a fixed number, so the drawn values
 * do not depend on what ran before. Contacts go through one batch insert together with their sort
 * and group keys, which are cached because names and groups repeat; appointments go through an
 * ordinary prepared query. Nothing here deletes rows, and a failure ends the process instead of
 * leaving a bench to run on part of the data.
 */
#include "semear.h"

#include "ponta.h"

#include "banco.h"
#include "conexao.h"
#include "sqlitefuncoes.h"
#include "frmcontato.h"
#include "listatabela.h"

#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <array>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

// The size of the list is the range of the draw, so adding or removing an entry changes which
// names the fixed seed gives.
const QStringList Nomes = {
    QStringLiteral("Ana"), QStringLiteral("João"), QStringLiteral("Maria"), QStringLiteral("José"),
    QStringLiteral("Antônio"), QStringLiteral("Francisca"), QStringLiteral("Carlos"), QStringLiteral("Paulo"),
    QStringLiteral("Lúcia"), QStringLiteral("Márcia"), QStringLiteral("Luís"), QStringLiteral("Fábio"),
    QStringLiteral("Juliana"), QStringLiteral("Mariana"), QStringLiteral("Sérgio"), QStringLiteral("Cláudia"),
    QStringLiteral("Vinícius"), QStringLiteral("Letícia"), QStringLiteral("Álvaro"), QStringLiteral("Érica"),
    QStringLiteral("Rafael"), QStringLiteral("Beatriz"), QStringLiteral("Gustavo"), QStringLiteral("Patrícia"),
    QStringLiteral("Rodrigo"), QStringLiteral("Tânia"), QStringLiteral("Caio"), QStringLiteral("Débora"),
};
// Used for the middle name, the surname and the street of a contact, and for the titles of
// appointments.
const QStringList Sobrenomes = {
    QStringLiteral("Silva"), QStringLiteral("Santos"), QStringLiteral("Oliveira"), QStringLiteral("Souza"),
    QStringLiteral("Rodrigues"), QStringLiteral("Ferreira"), QStringLiteral("Alves"), QStringLiteral("Pereira"),
    QStringLiteral("Lima"), QStringLiteral("Gomes"), QStringLiteral("Conceição"), QStringLiteral("Ribeiro"),
    QStringLiteral("Carvalho"), QStringLiteral("Araújo"), QStringLiteral("Gonçalves"), QStringLiteral("Magalhães"),
    QStringLiteral("Simões"), QStringLiteral("Brandão"), QStringLiteral("Falcão"), QStringLiteral("Estêvão"),
};
const QStringList Cidades = {
    QStringLiteral("São Paulo"), QStringLiteral("Rio de Janeiro"), QStringLiteral("Belo Horizonte"),
    QStringLiteral("Brasília"), QStringLiteral("Salvador"), QStringLiteral("Fortaleza"), QStringLiteral("Curitiba"),
    QStringLiteral("Manaus"), QStringLiteral("Recife"), QStringLiteral("Goiânia"), QStringLiteral("Belém"),
    QStringLiteral("Porto Alegre"), QStringLiteral("São Luís"), QStringLiteral("Maceió"), QStringLiteral("Florianópolis"),
    QStringLiteral("Vitória"), QStringLiteral("João Pessoa"), QStringLiteral("Cuiabá"), QStringLiteral("Uberlândia"),
};
// Drawn apart from the city, so the two need not belong together in a row.
const QStringList Estados = {QStringLiteral("SP"), QStringLiteral("RJ"), QStringLiteral("MG"), QStringLiteral("DF"),
                             QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("PR"), QStringLiteral("AM")};
const QStringList Bairros = {QStringLiteral("Centro"), QStringLiteral("Jardim América"), QStringLiteral("Vila Mariana"),
                             QStringLiteral("Copacabana"), QStringLiteral("Savassi"), QStringLiteral("Boa Viagem"),
                             QStringLiteral("Água Verde"), QStringLiteral("Moinhos de Vento")};

// Takes one draw and returns a reference into the list, which must not be empty and must outlive
// the use of the result.
const QString &sortear(QRandomGenerator &r, const QStringList &lista)
{
    return lista[int(r.bounded(quint32(lista.size())))];
}

// Ends the process, so the callers need no return after it.
void falhar(const QSqlQuery &q)
{
    qFatal("seed: %s", qPrintable(q.lastError().text()));
}

} // namespace

// Must stay out of Sobrenomes: a search for it then finds the contacts that were given it on
// purpose and no others.
QString sobrenomeRaro()
{
    return QStringLiteral("Quitério");
}

namespace {

// Converts a whole list once, so that the contact loop appends bytes without encoding text for
// each row.
QList<QByteArray> emUtf8(const QStringList &textos)
{
    QList<QByteArray> bytes;
    for (const QString &t : textos)
        bytes << t.toUtf8();
    return bytes;
}

// The same single draw as sortear(), so a list and its UTF-8 copy give the same entry for the same
// state of the generator.
const QByteArray &sortearBytes(QRandomGenerator &r, const QList<QByteArray> &lista)
{
    return lista[int(r.bounded(quint32(lista.size())))];
}

// printf into `destino`, which keeps its memory from row to row.
template <class... Valores>
void formatar(std::string &destino, const char *formato, Valores... valores)
{
    // Room for 95 bytes and the closing zero, which the longest text built here must fit.
    destino.resize(96);
    const int n = std::snprintf(destino.data(), destino.size(), formato, valores...);
    // Cut back to what was written, without the closing zero: "01234-567 " leaves 10 bytes.
    destino.resize(size_t(n));
}

} // namespace

// `grupos` must be at least 1, since every contact draws a group from 1 to `grupos`. Groups and
// contacts are written by the same batch call.
void semearContatos(int n, int grupos)
{
    ConectarBanco();
    // With the same `grupos`, a smaller n gives the first rows of a larger one.
    QRandomGenerator r(20261231);
    const QList<QByteArray> nomes = emUtf8(Nomes), sobrenomes = emUtf8(Sobrenomes), cidades = emUtf8(Cidades),
                            estados = emUtf8(Estados), bairros = emUtf8(Bairros);
    const QByteArray raro = sobrenomeRaro().toUtf8();
    // A few thousand names and a hundred groups: each key is computed once.
    std::unordered_map<std::string, QByteArray> chavesNome;
    // Keyed by number, because the group's text follows from it alone.
    QHash<int, QByteArray> chavesGrupo;
    QString erro;
    // The rows go in with their keys, so the write fills none before its commit.
    const QStringList colunas = {
        QStringLiteral("nome"),     QStringLiteral("grupo"),    QStringLiteral("tipo"),      QStringLiteral("cpf"),
        QStringLiteral("nascimento"), QStringLiteral("pais"),   QStringLiteral("estado"),    QStringLiteral("cidade"),
        QStringLiteral("bairro"),   QStringLiteral("endereco"), QStringLiteral("tel"),       QStringLiteral("tel2"),
        QStringLiteral("cel"),      QStringLiteral("email"),    QStringLiteral("site"),      QStringLiteral("local"),
        QStringLiteral("adicionais"), QStringLiteral("ordem_nome"), QStringLiteral("chave_grupo")};
    const bool ok = Banco::escreverLote(
        [&](QSqlDatabase &db, QString &falha) {
            QSqlQuery g(db);
            g.prepare(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"));
            for (int i = 1; i <= grupos; ++i) {
                // The group's own row has no trailing blank, while the contacts hold the name with
                // one.
                g.addBindValue(QStringLiteral("Grupo %1").arg(i));
                if (!g.exec())
                    falhar(g);
            }
            Banco::Insercao q(db, QStringLiteral("agenda"), colunas);
            if (!q.iniciar(falha))
                return false;
            // Entry c holds the text of column c of `colunas`, for the first 15. Declared outside
            // the loop so the strings keep their memory between rows.
            std::array<std::string, 15> v;
            for (int i = 0; i < n; ++i) {
                // The draws in the order the generated agenda has always had.
                const QByteArray &primeiro = sortearBytes(r, nomes);
                // Rows 0, 200, 400 and so on get the rare surname, so 1000 contacts hold 5 of
                // them. Those rows take one draw less, because the surname is not drawn; drawing
                // it anyway would change every row that follows.
                const QByteArray &sobrenome = i % 200 == 0 ? raro : sortearBytes(r, sobrenomes);
                const QByteArray &meio = sortearBytes(r, sobrenomes);
                // First name, middle name and surname, with no trailing blank, unlike most of the
                // other texts.
                v[0].assign(primeiro.constData()).append(1, ' ').append(meio.constData()).append(1, ' ').append(sobrenome.constData());
                const int grupo = 1 + int(r.bounded(quint32(grupos)));
                formatar(v[1], "Grupo %d ", grupo);
                // 0 is one outcome in five, so about 80 % of the contacts are "f".
                v[2] = r.bounded(5) ? "f" : "j";
                // Drawn into variables first, because C++ leaves the order in which call arguments
                // are evaluated open, and the same seed could then give other numbers under
                // another compiler.
                const int c1 = r.bounded(1000), c2 = r.bounded(1000), c3 = r.bounded(1000), c4 = r.bounded(100);
                formatar(v[3], "%03d.%03d.%03d-%02d ", c1, c2, c3, c4);
                // Years 1940 to 2009; days stop at 28 so that each one exists in every month.
                const int ano = 1940 + r.bounded(70), mes = 1 + r.bounded(12), dia = 1 + r.bounded(28);
                formatar(v[4], "%d/%02d/%02d ", ano, mes, dia);
                v[5] = "Brasil ";
                v[6].assign(sortearBytes(r, estados).constData()).append(1, ' ');
                v[7].assign(sortearBytes(r, cidades).constData()).append(1, ' ');
                v[8].assign(sortearBytes(r, bairros).constData()).append(1, ' ');
                const QByteArray &rua = sortearBytes(r, sobrenomes);
                formatar(v[9], "Rua %s, %d ", rua.constData(), r.bounded(2000));
                const int t1 = r.bounded(100000), t2 = r.bounded(1000);
                formatar(v[10], "%05d-%03d ", t1, t2);
                formatar(v[11], "(11) 3%07d ", r.bounded(10000000));
                formatar(v[12], "(11) 9%08d ", r.bounded(100000000));
                formatar(v[13], "contato%d@exemplo.com.br ", i);
                formatar(v[14], "www.contato%d.com.br ", i);
                // Column positions count from 1, entries of `v` from 0.
                for (size_t c = 0; c < v.size(); ++c)
                    q.texto(int(c) + 1, QByteArrayView(v[c].data(), qsizetype(v[c].size())));
                // An empty picture column, then an empty text as the editors store it: nothing but
                // the trailing blank.
                q.texto(16, "");
                q.texto(17, " ");
                // 28 first names, 20 middle names and 21 surnames make at most 11,760 different
                // names, so a large seed finds most of its keys here.
                auto chave = chavesNome.find(v[0]);
                if (chave == chavesNome.end())
                    chave = chavesNome.emplace(v[0], Banco::chaveOrdem(QString::fromUtf8(v[0].data(), qsizetype(v[0].size())))).first;
                q.blob(18, chave->second);
                auto chaveGrupo = chavesGrupo.constFind(grupo);
                // Computed from the text with its trailing blank, just as the contact stores it.
                if (chaveGrupo == chavesGrupo.cend())
                    chaveGrupo = chavesGrupo.insert(grupo, Banco::chaveGrupo(QString::fromUtf8(v[1].data(), qsizetype(v[1].size()))).toUtf8());
                q.texto(19, *chaveGrupo);
                if (!q.gravar(falha))
                    return false;
            }
            return q.concluir(falha);
        },
        &erro);
    if (!ok)
        qFatal("seed: %s", qPrintable(erro));
}

// `hoje` must read as yyyy/MM/dd; otherwise the base date is invalid and every appointment gets an
// empty date.
void semearCompromissos(int n, const QString &hoje)
{
    ConectarBanco();
    QRandomGenerator r(20261231);
    const QDate base = QDate::fromString(hoje, QStringLiteral("yyyy/MM/dd"));
    QString erro;
    const bool ok = Banco::escrever(
        [&](QSqlDatabase &db, QString &) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "INSERT INTO compromisso (Data, hora, Titulo, local, descricao, uid) VALUES (?,?,?,?,?,?)"));
            for (int i = 0; i < n; ++i) {
                // The draw runs from 0 to 1095, so the offset runs from -548 to 547 days; a draw
                // of 548 is `hoje` itself. The date is stored without a trailing blank.
                q.addBindValue(base.addDays(qint64(r.bounded(1096)) - 548).toString(QStringLiteral("yyyy/MM/dd")));
                // Both parts are filled to two digits and a blank follows, as in "09:05 ".
                q.addBindValue(QStringLiteral("%1:%2 ").arg(r.bounded(24), 2, 10, QChar(u'0'))
                                   .arg(r.bounded(60), 2, 10, QChar(u'0')));
                q.addBindValue(QStringLiteral("Reunião com %1 %2").arg(sortear(r, Nomes), sortear(r, Sobrenomes)));
                q.addBindValue(sortear(r, Cidades) + u' ');
                q.addBindValue(QStringLiteral("Levar os documentos do contrato nº %1 ").arg(i));
                // Not drawn from `r`, so it takes nothing from the generator's sequence.
                q.addBindValue(Banco::novoUid());
                if (!q.exec())
                    falhar(q);
            }
            return true;
        },
        &erro);
    if (!ok)
        qFatal("seed: %s", qPrintable(erro));
}

// The count must equal n exactly, so the agenda has to be empty before the call.
ListaTabela *listaDeContatos(frmcontato &janela, int n)
{
    semearContatos(n, 100);
    auto *lista = janela.findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    janela.Carregartudo();
    // The count below is read after this wait, so that it covers the whole load.
    esperarCarga(lista);
    if (lista->contagem() != n)
        qFatal("listed %d of %d contacts", lista->contagem(), n);
    return lista;
}
