#include "linhas.h"

#include "textos.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <array>

QList<Coluna> colunasContato()
{
    return {
        {QStringLiteral("ID"), 50, 0},
        {QStringLiteral("Nome do contato"), 220, 0},
        {QStringLiteral("Grupo do contato"), 130, 0},
        {QStringLiteral("Tipo de contato"), 110, 0},
        {QStringLiteral("CPF/CNPJ"), 120, 0},
        {QStringLiteral("Nascimento"), 90, 0},
        {QStringLiteral("País"), 90, 0},
        {QStringLiteral("Estado"), 90, 0},
        {QStringLiteral("Cidade"), 120, 0},
        {QStringLiteral("Bairro"), 120, 0},
        {QStringLiteral("Endereço"), 200, 0},
        {QStringLiteral("CEP"), 80, 0},
        {QStringLiteral("Telefone"), 100, 0},
        {QStringLiteral("Celular/Nextel"), 100, 0},
        {QStringLiteral("E-mail"), 180, 0},
        {QStringLiteral("Site"), 160, 0},
    };
}

QString tipoContato(const QString &tipo)
{
    return tipo == QLatin1String("f") ? QStringLiteral("Pessoa Física") : QStringLiteral("Pessoa Jurídica");
}

LinhasLista linhasContato(QSqlQuery &consulta)
{
    static const std::array<const char *, 16> campos = {
        "código", "nome", "grupo", "tipo", "cpf", "nascimento", "pais", "estado",
        "cidade", "bairro", "endereco", "tel", "tel2", "cel", "email", "site"};
    const QSqlRecord registro = consulta.record();
    std::array<int, 16> indices;
    for (size_t i = 0; i < campos.size(); ++i)
        indices[i] = registro.indexOf(QString::fromUtf8(campos[i]));

    LinhasLista linhas(16);
    while (consulta.next()) {
        const qint64 chave = consulta.value(indices[0]).toLongLong();
        linhas.novaLinha(chave);
        for (size_t i = 0; i < campos.size(); ++i) {
            const QString valor = indices[i] < 0 ? QString() : consulta.value(indices[i]).toString();
            if (i == 3)
                linhas.celula(tipoContato(valor));
            else if (i == 5)
                linhas.celula(Textos::bancoParaTela(valor));
            else
                linhas.celula(valor);
        }
    }
    return linhas;
}

QList<Coluna> colunasCompromisso()
{
    return {
        {QStringLiteral("Data"), 90, 0},
        {QStringLiteral("Hora"), 70, 0},
        {QStringLiteral("Título do compromisso"), 280, 0},
        {QStringLiteral("Local do compromisso"), 200, 0},
        {QStringLiteral("Estatus"), 90, 0},
    };
}

QString textoEstatus(const QString &dataBanco, const QDate &hoje)
{
    const QDate data = Textos::lerDataBanco(dataBanco);
    if (!data.isValid() || !hoje.isValid())
        return {};
    return Textos::textoDias(hoje.daysTo(data));
}

LinhasLista linhasCompromisso(QSqlQuery &consulta, const QDate &hoje)
{
    const QSqlRecord registro = consulta.record();
    const int codigo = registro.indexOf(QStringLiteral("codigo"));
    const int data = registro.indexOf(QStringLiteral("Data"));
    const int hora = registro.indexOf(QStringLiteral("hora"));
    const int titulo = registro.indexOf(QStringLiteral("Titulo"));
    const int local = registro.indexOf(QStringLiteral("local"));

    LinhasLista linhas(5);
    while (consulta.next()) {
        linhas.novaLinha(consulta.value(codigo).toLongLong());
        const QString dataBanco = consulta.value(data).toString();
        linhas.celula(Textos::bancoParaTela(dataBanco));
        linhas.celula(consulta.value(hora).toString());
        linhas.celula(consulta.value(titulo).toString());
        linhas.celula(consulta.value(local).toString());
        linhas.celula(textoEstatus(dataBanco, hoje));
    }
    return linhas;
}
