#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QString>

#include <vector>

class ListaTabela;
class QIODevice;
class QObject;

// Writes what a list shows, its headers and cells and nothing from the database, as a padded text
// table or an HTML table, appended to a file its caller has opened. Windows-1252, CR LF.
class c_relatorios
{
public:
    // Header and separator lines when `Encabezado`, then one line per row. False, and nothing
    // written, when the list has no rows.
    bool Exportar_listaparaTXT(QIODevice &ArquivoTemp, const ListaTabela &ListView, bool Encabezado);
    bool Exportar_listaparaHTML(const ListaTabela &ListView, QIODevice &TempFile);

    // Binds `controle` when it is a progress bar; anything else binds nothing.
    void Progresbar(QObject *controle);
    bool TemProgresbar() const { return m_barra != nullptr; }
    // The bar counts thousandths of a percent, so that the end of a table (0.001) shows apart from 0.
    static constexpr int EscalaProgresso = 1000;

    void Max_LetraForFields(qint16 limite) { m_maxLetra = limite; }
    // Keeps only the first character given.
    void mLetraTXT(const QString &letra);

    // Width in characters of each column of the last text table.
    const std::vector<qint16> &TamanhoCampos() const { return m_tamanhos; }

private:
    qint16 Ajustar_TamanhoCampo(QStringView texto, int coluna, qint16 limite);
    void progresso(int linha, int total);
    void fimDoProgresso();

    std::vector<qint16> m_tamanhos;
    qint16 m_maxLetra = 9999;
    QString m_letra = QStringLiteral("*");
    QPointer<QProgressBar> m_barra;
};
