/*
 * Counts rows of `compromisso` with four separate queries and shows the results as one text in a
 * dialog that refits itself to it. The constructor fills in zeros, so the window has a text and a
 * size before carregar() runs. carregar() takes today's date once, so the three dated counts agree
 * even when midnight passes between the queries.
 */
#include "frmestcomp.h"
#include "ui_frmestcomp.h"

#include "conexao.h"
#include "janelas.h"
#include "plataforma.h"
#include "textos.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// A count that cannot be made reads 0, and the others are still made.
qint64 contar(const QString &sql)
{
    Leitura consulta(Conexao(), sql);
    return consulta.proxima() ? consulta.inteiro(0) : 0;
}

} // namespace

frmestcomp::frmestcomp(QWidget *pai)
    : QDialog(pai), ui(new Ui::frmestcomp)
{
    ui->setupUi(this);
    bordaFixa(this, false);
    connect(ui->cmdok, &QPushButton::clicked, this, &frmestcomp::close);
    exibir(0, 0, 0, 0);
}

frmestcomp::~frmestcomp()
{
    delete ui;
}

void frmestcomp::carregar()
{
    const Banco::Acao acao;
    ConectarBanco();
    const QString hoje = Textos::dataBanco(Plataforma::atual().agora().date());
    const qint64 total = contar(QStringLiteral("select count(*) from compromisso"));
    // Without a % in the pattern, LIKE has to match the whole stored text.
    const qint64 deHoje = contar(QStringLiteral("select count(*) from compromisso where (data like '") + hoje
                                 + QStringLiteral("')"));
    // The first seven characters are the year and month: "2024/03/15" gives "2024/03", and the
    // pattern "%2024/03%" finds that month's rows.
    const qint64 doMes = contar(QStringLiteral("select count(*) from compromisso where (data like '%") + hoje.left(7)
                                + QStringLiteral("%')"));
    // A text comparison is enough because the year comes first. Today's own appointments are not
    // below `hoje`, so they do not count as overdue.
    const qint64 vencidos = contar(QStringLiteral("select count(*) from compromisso where data < '") + hoje
                                   + QStringLiteral("'"));
    exibir(total, deHoje, doMes, vencidos);
}

void frmestcomp::exibir(qint64 total, qint64 hoje, qint64 mes, qint64 vencidos)
{
    const QString linha = QStringLiteral("\r\n");
    ui->lblestcomp->setText(QStringLiteral("Total de compromissos cadastrados: ") + QString::number(total) + linha + linha
                            + QStringLiteral("Total de compromissos de hoje: ") + QString::number(hoje) + linha + linha
                            + QStringLiteral("Total de compromissos neste mês: ") + QString::number(mes) + linha + linha
                            + QStringLiteral("Total de compromissos vencidos: ") + QString::number(vencidos));
    // Grows with long totals rather than clip them.
    setFixedSize(sizeHint().expandedTo(QSize(394, 244)));
}

void frmestcomp::paintEvent(QPaintEvent *)
{
    // A plain gradient in the window's own colours, so a dark theme stays readable.
    const QColor fundo = palette().color(QPalette::Window);
    QLinearGradient degrade(0, 0, 0, height());
    degrade.setColorAt(0, fundo.lighter(112));
    degrade.setColorAt(1, fundo.darker(110));
    QPainter(this).fillRect(rect(), degrade);
}
