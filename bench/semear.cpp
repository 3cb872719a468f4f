#include "semear.h"

#include "ponta.h"

#include "conexao.h"
#include "frmcontato.h"
#include "listatabela.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

const QStringList Nomes = {
    QStringLiteral("Ana"), QStringLiteral("João"), QStringLiteral("Maria"), QStringLiteral("José"),
    QStringLiteral("Antônio"), QStringLiteral("Francisca"), QStringLiteral("Carlos"), QStringLiteral("Paulo"),
    QStringLiteral("Lúcia"), QStringLiteral("Márcia"), QStringLiteral("Luís"), QStringLiteral("Fábio"),
    QStringLiteral("Juliana"), QStringLiteral("Mariana"), QStringLiteral("Sérgio"), QStringLiteral("Cláudia"),
    QStringLiteral("Vinícius"), QStringLiteral("Letícia"), QStringLiteral("Álvaro"), QStringLiteral("Érica"),
    QStringLiteral("Rafael"), QStringLiteral("Beatriz"), QStringLiteral("Gustavo"), QStringLiteral("Patrícia"),
    QStringLiteral("Rodrigo"), QStringLiteral("Tânia"), QStringLiteral("Caio"), QStringLiteral("Débora"),
};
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
const QStringList Estados = {QStringLiteral("SP"), QStringLiteral("RJ"), QStringLiteral("MG"), QStringLiteral("DF"),
                             QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("PR"), QStringLiteral("AM")};
const QStringList Bairros = {QStringLiteral("Centro"), QStringLiteral("Jardim América"), QStringLiteral("Vila Mariana"),
                             QStringLiteral("Copacabana"), QStringLiteral("Savassi"), QStringLiteral("Boa Viagem"),
                             QStringLiteral("Água Verde"), QStringLiteral("Moinhos de Vento")};

const QString &sortear(QRandomGenerator &r, const QStringList &lista)
{
    return lista[int(r.bounded(quint32(lista.size())))];
}

void falhar(const QSqlQuery &q)
{
    qFatal("seed: %s", qPrintable(q.lastError().text()));
}

} // namespace

QString sobrenomeRaro()
{
    return QStringLiteral("Quitério");
}

void semearContatos(int n, int grupos)
{
    ConectarBanco();
    QRandomGenerator r(20261231);
    QString erro;
    const bool ok = Banco::escrever(
        [&](QSqlDatabase &db, QString &) {
            QSqlQuery g(db);
            g.prepare(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"));
            for (int i = 1; i <= grupos; ++i) {
                g.addBindValue(QStringLiteral("Grupo %1").arg(i));
                if (!g.exec())
                    falhar(g);
            }
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco,"
                " tel, tel2, cel, email, site, local, adicionais) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
            for (int i = 0; i < n; ++i) {
                const QString primeiro = sortear(r, Nomes);
                const QString sobrenome = i % 200 == 0 ? sobrenomeRaro() : sortear(r, Sobrenomes);
                const QString nome = primeiro + u' ' + sortear(r, Sobrenomes) + u' ' + sobrenome;
                const QString usuario = QStringLiteral("contato%1").arg(i);
                q.addBindValue(nome);
                q.addBindValue(QStringLiteral("Grupo %1 ").arg(1 + int(r.bounded(quint32(grupos)))));
                q.addBindValue(r.bounded(5) ? QStringLiteral("f") : QStringLiteral("j"));
                q.addBindValue(QStringLiteral("%1.%2.%3-%4 ")
                                   .arg(r.bounded(1000), 3, 10, QChar(u'0'))
                                   .arg(r.bounded(1000), 3, 10, QChar(u'0'))
                                   .arg(r.bounded(1000), 3, 10, QChar(u'0'))
                                   .arg(r.bounded(100), 2, 10, QChar(u'0')));
                q.addBindValue(QStringLiteral("%1/%2/%3 ")
                                   .arg(1940 + r.bounded(70))
                                   .arg(1 + r.bounded(12), 2, 10, QChar(u'0'))
                                   .arg(1 + r.bounded(28), 2, 10, QChar(u'0')));
                q.addBindValue(QStringLiteral("Brasil "));
                q.addBindValue(sortear(r, Estados) + u' ');
                q.addBindValue(sortear(r, Cidades) + u' ');
                q.addBindValue(sortear(r, Bairros) + u' ');
                q.addBindValue(QStringLiteral("Rua %1, %2 ").arg(sortear(r, Sobrenomes)).arg(r.bounded(2000)));
                q.addBindValue(QStringLiteral("%1-%2 ").arg(r.bounded(100000), 5, 10, QChar(u'0'))
                                   .arg(r.bounded(1000), 3, 10, QChar(u'0')));
                q.addBindValue(QStringLiteral("(11) 3%1 ").arg(r.bounded(10000000), 7, 10, QChar(u'0')));
                q.addBindValue(QStringLiteral("(11) 9%1 ").arg(r.bounded(100000000), 8, 10, QChar(u'0')));
                q.addBindValue(usuario + QStringLiteral("@exemplo.com.br "));
                q.addBindValue(QStringLiteral("www.") + usuario + QStringLiteral(".com.br "));
                q.addBindValue(QString());
                q.addBindValue(QStringLiteral(" "));
                if (!q.exec())
                    falhar(q);
            }
            return true;
        },
        &erro);
    if (!ok)
        qFatal("seed: %s", qPrintable(erro));
}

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
                q.addBindValue(base.addDays(qint64(r.bounded(1096)) - 548).toString(QStringLiteral("yyyy/MM/dd")));
                q.addBindValue(QStringLiteral("%1:%2 ").arg(r.bounded(24), 2, 10, QChar(u'0'))
                                   .arg(r.bounded(60), 2, 10, QChar(u'0')));
                q.addBindValue(QStringLiteral("Reunião com %1 %2").arg(sortear(r, Nomes), sortear(r, Sobrenomes)));
                q.addBindValue(sortear(r, Cidades) + u' ');
                q.addBindValue(QStringLiteral("Levar os documentos do contrato nº %1 ").arg(i));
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

ListaTabela *listaDeContatos(frmcontato &janela, int n)
{
    semearContatos(n, 100);
    auto *lista = janela.findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    janela.Carregartudo();
    esperarCarga(lista);
    if (lista->contagem() != n)
        qFatal("listed %d of %d contacts", lista->contagem(), n);
    return lista;
}
