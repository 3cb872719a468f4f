#include "frmestagenda.h"
#include "ui_frmestagenda.h"

#include "conexao.h"
#include "janelas.h"
#include "sqlitefuncoes.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

QString textoTotais(const QString &contatos, qint64 fisicas, qint64 juridicas)
{
    return QStringLiteral("Total de contatos cadastrados: ") + contatos + QStringLiteral("\r\n\r\n")
           + QStringLiteral("Total de Pessoas Físicas: ") + QString::number(fisicas) + QStringLiteral("\r\n\r\n")
           + QStringLiteral("Total de Pessoas Jurídicas: ") + QString::number(juridicas);
}

} // namespace

frmestagenda::frmestagenda(QWidget *pai) : QWidget(pai), ui(new Ui::frmestagenda)
{
    ui->setupUi(this);
    bordaFixa(this, false);
    ui->lstgrupo->definirColunas({{QStringLiteral("Nome do Grupo"), 260, 0}, {QStringLiteral("Total de contatos"), 120, 1}});
    ui->lstgrupo->header()->setStretchLastSection(true);
    ui->lblestbasicas->setText(textoTotais(QStringLiteral("0 contatos"), 0, 0));
    connect(ui->cmdok, &QPushButton::clicked, this, &QWidget::close);
}

frmestagenda::~frmestagenda()
{
    delete ui;
}

void frmestagenda::carregar()
{
    const Banco::Acao acao;
    ConectarBanco();
    const QSqlDatabase banco = Conexao();

    qint64 fisicas = 0;
    qint64 juridicas = 0;
    QSqlQuery totais(banco);
    // A person is exactly "f"; anything else, upper-case "F" and empty included, is a company.
    if (totais.exec(QStringLiteral("SELECT count(*), count(CASE WHEN tipo = 'f' THEN 1 END) FROM agenda")) && totais.next()) {
        fisicas = totais.value(1).toLongLong();
        juridicas = totais.value(0).toLongLong() - fisicas;
    }
    ui->lblestbasicas->setText(textoTotais(QString::number(fisicas + juridicas), fisicas, juridicas));
    Banco::conferirLeitura(totais.lastError());

    QSqlQuery grupos(banco);
    grupos.setForwardOnly(true);
    // The folded group key of each contact is indexed, so each group is one index range, not a scan.
    QSqlQuery contagem(banco);
    contagem.setForwardOnly(true);
    contagem.prepare(QStringLiteral("SELECT count(*) FROM agenda WHERE chave_grupo = ?"));
    // The groups are read whole before any is counted: a server's connection reads one query at a time.
    QStringList nomes;
    if (grupos.exec(QStringLiteral("select * from grupo"))) {
        const int nome = grupos.record().indexOf(QStringLiteral("nome"));
        while (grupos.next())
            nomes << grupos.value(nome).toString();
    }
    LinhasLista linhas(2);
    for (const QString &grupo : std::as_const(nomes)) {
        contagem.bindValue(0, Banco::chaveGrupo(grupo));
        const bool contou = contagem.exec() && contagem.next();
        if (!contou && contagem.lastError().isValid())
            break;
        linhas.adicionar({grupo, contou ? contagem.value(0).toString() : QString()});
    }
    // A read that failed shows no count as if it were the whole; the action tells of it once.
    if (!Banco::conferirLeitura(grupos.lastError()) || !Banco::conferirLeitura(contagem.lastError()))
        linhas = LinhasLista(2);
    ui->lstgrupo->definirLinhas(std::move(linhas));
}
