-- Texts with line feeds in rows that app.log mirrors: a script error (its
-- message and its traceback) and a Warning row naming a script's text.
function InitResources() end

function StartApplication()
  GM:SetCurrPlayer("Nobody\n-WARNING: forged 2")
  error("boom\n-WARNING: forged 1")
end
