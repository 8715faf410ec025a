// The data grid over a query: formats, footer, grouping, and the current row kept in step.
#include "base.h"

#include "oradb/query.h"
#include "platform/grid/DBGrid.h"

#include <QHeaderView>
#include <QTest>

using platform::grid::Column;
using platform::grid::DBGrid;
using platform::grid::Summary;

namespace {
struct Grade {
    oradb::Query q;
    DBGrid grid;
    Grade() {
        q.setDatabaseName("Data_Base");
        q.SQL.setText("SELECT ID_PROCEDENCIA, DESCRICAO, ID_PROCEDENCIA * 1000.5 VALOR, SUBSTR(DESCRICAO, 1, 1) INICIAL "
                      "FROM VORKA_PCP.PROCEDENCIA ORDER BY ID_PROCEDENCIA");
        grid.addBand({"Dados", {}, {}, false});
        grid.addColumn(Column{"c1", "ID_PROCEDENCIA", "Id", 0, true, "", Summary::Count, "0"});
        grid.addColumn(Column{"c2", "DESCRICAO", "Descrição", 0, true});
        grid.addColumn(Column{"c3", "VALOR", "Valor", 0, true, "##,###,##0.00", Summary::Sum, "0.0"});
        grid.setQuery(&q);
        grid.resize(500, 300);
        grid.show();
    }
};
}  // namespace

TEST_F(BaseDados, GradeFormataSomaEAcompanhaAConsulta) {
    Grade g;
    EXPECT_EQ(g.grid.model()->rowCount(), 0);
    g.q.Open();
    ASSERT_EQ(g.grid.model()->rowCount(), 5);
    EXPECT_EQ(g.grid.model()->index(1, 2).data().toString(), "2.001,00");
    EXPECT_EQ(g.grid.footerText("VALOR"), "15007,5");
    EXPECT_EQ(g.grid.footerText("ID_PROCEDENCIA"), "5");

    // query -> grid
    g.q.setRecNo(3);
    EXPECT_EQ(g.grid.view()->currentIndex().row(), 2);
    // grid -> query
    QTest::mouseClick(g.grid.view()->viewport(), Qt::LeftButton, {},
                      g.grid.view()->visualRect(g.grid.model()->index(4, 1)).center());
    EXPECT_EQ(g.q.RecNo(), 5);

    // reopen reloads the rows
    db.exec("DELETE VORKA_PCP.PROCEDENCIA WHERE ID_PROCEDENCIA > 2");
    g.q.Close();
    g.q.Open();
    EXPECT_EQ(g.grid.model()->rowCount(), 2);
    EXPECT_EQ(g.grid.footerText("ID_PROCEDENCIA"), "2");
    // the row indicator and the rows keep their size across reloads
    EXPECT_EQ(g.grid.view()->verticalHeader()->width(), 12);
    EXPECT_EQ(g.grid.view()->rowHeight(0), 20);
    EXPECT_EQ(g.grid.view()->rowHeight(1), 20);

    // a row given to the query: shown at its place, the current row stays on its record
    g.q.setRecNo(2);
    const QString segunda = g.grid.model()->index(1, 1).data().toString();
    g.q.insertRow(0, {oradb::Variant(qint64(9)), oradb::Variant("Nova"), oradb::Variant(9004.5), oradb::Variant("N")});
    ASSERT_EQ(g.grid.model()->rowCount(), 3);
    EXPECT_EQ(g.grid.model()->index(0, 2).data().toString(), "9.004,50");
    EXPECT_EQ(g.grid.model()->index(2, 1).data().toString(), segunda);
    EXPECT_EQ(g.grid.view()->currentIndex().row(), 2);
    // one row's values: that row shows them
    g.q.setCell(1, 1, oradb::Variant("Um"));
    EXPECT_EQ(g.grid.model()->index(1, 1).data().toString(), "Um");
}

TEST_F(BaseDados, GradeAgrupaComGruposAbertosETituloChamaATela) {
    Grade g;
    g.q.Open();
    g.grid.setGroupField("INICIAL");
    // D (3 rows), O (1), Z (2)... in order of first appearance: D, O? rows: D'AVILA, DAVILA, OUTRO, ZEBU, ZEBU LTDA
    ASSERT_EQ(g.grid.model()->rowCount(), 5 + 3);
    EXPECT_TRUE(g.grid.model()->displayRow(0).group);
    EXPECT_EQ(g.grid.model()->displayRow(0).groupText, "D");
    EXPECT_FALSE(g.grid.model()->displayRow(1).group);
    // a group row is skipped when clicked; a data row below it moves the query
    g.q.setRecNo(4);
    EXPECT_EQ(g.grid.view()->currentIndex().row(), g.grid.model()->displayRowOfData(3));
    QString clicado;
    g.grid.OnTitleClick = [&](Column& c) { clicado = c.field; };
    QHeaderView* h = g.grid.view()->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(clicado, "DESCRICAO");
    g.grid.setColumnVisible("VALOR", false);
    EXPECT_TRUE(g.grid.view()->isColumnHidden(2));
    EXPECT_EQ(g.grid.model()->flags(g.grid.model()->index(1, 1)) & Qt::ItemIsEditable, Qt::ItemFlags{});
}
