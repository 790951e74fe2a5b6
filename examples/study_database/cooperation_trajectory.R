# The mean trajectory of cooperation in the Collective Action game over the
# runs of one combination, every 300th cycle.
#   Rscript examples/study_database/cooperation_trajectory.R study/study.sqlite
library(DBI)
args <- commandArgs(trailingOnly = TRUE)
db <- dbConnect(RSQLite::SQLite(), if (length(args) > 0) args[1] else "study/study.sqlite")
d <- dbGetQuery(db, "SELECT cycle, count(*) AS runs, avg(c_in_CA) AS cooperation
                     FROM run_cycles WHERE pd_DC = 12 AND ca_metanorms = 1
                     GROUP BY cycle ORDER BY cycle")
print(d[d$cycle %% 300 == 0, ], row.names = FALSE)
dbDisconnect(db)
