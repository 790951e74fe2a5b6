-- Mean boldness towards strangers at cycle 500, where the temptation to
-- defect (pd.DC) is 8 or more and the run ended cooperative (cooperation in
-- the Collective Action game over its last 20 cycles at least one half).
--   sqlite3 -header -column study/study.sqlite < examples/study_database/boldness_at_500.sql
SELECT pd_DC, ca_metanorms, count(*) AS runs, round(avg(b_str), 3) AS boldness
FROM run_cycles
WHERE cycle = 500 AND pd_DC >= 8 AND summary_C_in_CA >= 0.5
GROUP BY pd_DC, ca_metanorms
ORDER BY pd_DC, ca_metanorms;
