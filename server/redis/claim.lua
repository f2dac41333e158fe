-- ARGV: P, token, node id
local tk = P .. 'ticket:' .. ARGV[2]
local rid = redis.call('GET', tk)
if not rid then return false end
local r = redis.call('HMGET', P .. 'room:' .. rid, 'node', 'open')
if not r[1] or r[1] ~= ARGV[3] then return false end
if redis.call('EXISTS', P .. 'node:' .. r[1]) == 0 then return false end
redis.call('DEL', tk)
redis.call('ZREM', P .. 'pending:' .. rid, ARGV[2])
if r[2] ~= '1' then
  reindex(rid)
  return false
end
redis.call('HINCRBY', P .. 'room:' .. rid, 'occ', 1)
reindex(rid)
return ticketReply(ARGV[2], rid)
